// The connections that carried a session: their names on its connect line
// (and, for those that joined later, on its disconnect line), escaped so no
// name makes a line read as another kind, and carried by the marker across
// a crash like the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LogFixture.h"
#include "log/ConnectionNames.h"
#include "log/Marker.h"

namespace {

using namespace apptest;

// Names a phone book may hold that would break a line written as it stands.
const std::vector<std::string> kAwkwardNames = {
    "Provedor",
    "Desconectado",
    "Conectado",
    "DesConectado x Conectado",
    "Linha\r\n05/01/2004 21:00:00 - Desconectado",
    "Conex\xE3o Discada \xC0 noite",
    "100% \"r\xE1pido\" %41",
    "\x1C" "onectado",  // a control byte whose escape must not spell "Conectado"
    "\x1D" "esconectado",
    std::string(256, 'D'),
    "Des" + std::string(250, 'z') + "Conectado",
};

TEST(ConnectionNames, NoNameMakesALineReadAsAnotherKind) {
  const std::string stamp = "05/01/2004 21:07:33";
  for (const std::string& name : kAwkwardNames) {
    SCOPED_TRACE(name);
    const std::string connect = ConnectLine(stamp, {name});
    const std::string disconnect = DisconnectLine(stamp, {name});
    for (const std::string& line : {connect, disconnect}) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
      EXPECT_EQ(line.substr(0, 19), stamp);
      EXPECT_EQ(NamesOfLine(line), TNames{name});
      TMarkerItem item;
      EXPECT_TRUE(TMarkerItem::Read(line, item));
    }
    // The rule of every reader: "Conectado" in a connect line, "Desconectado"
    // in a disconnect line, and neither where the other kind stands.
    EXPECT_EQ(SessionLineKind(connect), TSessionLineKind::Connect);
    EXPECT_EQ(connect.find("Desconectado"), std::string::npos);
    EXPECT_EQ(SessionLineKind(disconnect), TSessionLineKind::Disconnect);
    EXPECT_EQ(disconnect.find("Conectado"), std::string::npos);
  }
  // Lines of older versions carry none.
  EXPECT_TRUE(NamesOfLine(stamp + " - Conectado").empty());
  EXPECT_TRUE(NamesOfLine(stamp + " - Desconectado").empty());
}

TEST(ConnectionNames, OnlyWhatTheProgramWritesReadsAsNames) {
  const std::string connect = "05/01/2004 21:07:33 - Conectado";
  for (const char* tail : {" \"A", " A", "\"A\"", " \"\"", " \"%4\"", " \"%4G\"", " \"%0D\"", " \"%43\"",
                           " \"Desconectado\"", " \"A\" ", " \"A\"\"B\""}) {
    SCOPED_TRACE(tail);
    TNames names;
    EXPECT_FALSE(ReadNamesText(tail, names));
    EXPECT_TRUE(NamesOfLine(connect + tail).empty());
  }
  TNames names;
  EXPECT_TRUE(ReadNamesText(" \"A\" \"%25 %22\"", names));
  EXPECT_EQ(names, (TNames{"A", "% \""}));
}

class Names : public LogFixture {};

const std::string kNamed = " \"Provedor A\"";

TEST_F(Names, TheConnectLineNamesTheConnectionsOfItsPoll) {
  Start();
  Poll(TNames{"Provedor A"});  // 21:00:15
  EXPECT_EQ(File(kLog), Stamp("21:00:15") + " - Conectado" + kNamed + "\r\n");
  EXPECT_EQ(File(kMarker), M("21:00:15") + "\r\n" + M("21:00:15") + "\r\nConex\xF5" "es: " + M("21:00:15") + kNamed +
                               "\r\n");
  Poll(TNames{"Provedor A"});
  Poll(TNames{});  // 21:00:45
  EXPECT_EQ(File(kLog), Stamp("21:00:15") + " - Conectado" + kNamed + "\r\n" + D("21:00:45"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

TEST_F(Names, ConnectionsOneAfterTheOtherAndOverlapping) {
  struct Case {
    const char* what;
    std::vector<TNames> polls;  // per poll, from 21:00:15
    std::string log;
  } cases[] = {
      {"two sessions, one after the other",
       {{"A"}, {"A"}, {}, {"B"}, {}},
       Stamp("21:00:15") + " - Conectado \"A\"\r\n" + D("21:00:45") + Stamp("21:01:00") + " - Conectado \"B\"\r\n" +
           D("21:01:15")},
      // One session while any connection is up: who joined later goes on
      // its disconnect line, once.
      {"overlapping",
       {{"A"}, {"A", "B"}, {"B"}, {"B", "A"}, {}},
       Stamp("21:00:15") + " - Conectado \"A\"\r\n" + Stamp("21:01:15") + " - Desconectado \"B\"\r\n"},
      {"one after the other between two polls",
       {{"A"}, {"B"}, {"C"}, {}},
       Stamp("21:00:15") + " - Conectado \"A\"\r\n" + Stamp("21:01:00") + " - Desconectado \"B\" \"C\"\r\n"},
      {"two at once, a name listed twice, one with none",
       {{"A", "B", "A", ""}, {}},
       Stamp("21:00:15") + " - Conectado \"A\" \"B\"\r\n" + D("21:00:30")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Start();
    for (const TNames& poll : c.polls) Poll(poll);
    EXPECT_EQ(File(kLog), c.log);
  }
}

TEST_F(Names, ASessionKeepsEightNamesAtMost) {
  Start();
  TNames many;
  for (int i = 1; i <= 12; ++i) many.push_back("Linha " + std::to_string(i));
  Poll(TNames(many.begin(), many.begin() + 3));
  Poll(many);
  Poll(TNames{});
  std::string later;
  for (int i = 4; i <= 8; ++i) later += " \"Linha " + std::to_string(i) + "\"";
  EXPECT_EQ(File(kLog), Stamp("21:00:15") + " - Conectado \"Linha 1\" \"Linha 2\" \"Linha 3\"\r\n" +
                            Stamp("21:00:45") + " - Desconectado" + later + "\r\n");
}

TEST_F(Names, TheMarkerCarriesTheNamesAcrossACrash) {
  struct Case {
    const char* what;
    std::function<void()> before;  // from the start to the crash
    std::string log;                          // after the next start
  } cases[] = {
      {"a connection that joined goes on the close at the last heartbeat",
       [this] {
         Poll(TNames{"A"});
         Poll(TNames{"A", "B"});  // 21:00:30
       },
       Stamp("21:00:15") + " - Conectado \"A\"\r\n" + Stamp("21:00:30") + " - Desconectado \"B\"\r\n"},
      {"a connect line owed at the crash",
       [this] {
         fakes.files.LockFile(kLog);
         Poll(TNames{"Desconectado"});  // 21:00:15, the line owed
         Poll(TNames{"Desconectado", "B\r\n"});
         fakes.files.LockFile(kLog, false);
       },
       Stamp("21:00:15") + " - Conectado \"%44esconectado\"\r\n" + Stamp("21:00:30") +
           " - Desconectado \"B%0d%0a\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Start();
    c.before();
    Kill();
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kLog), c.log);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
  }
}

TEST_F(Names, AMarkerWithoutItsConnectLineOnFileWritesItWithItsNames) {
  // The crash came between the marker and the connect line.
  fakes.files.SetFile(kMarker, M("21:00:30") + "\r\n" + M("21:00:15") + "\r\nConex\xF5" "es: " + M("21:00:15") +
                                   " \"A\" + \"B\"\r\n");
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(File(kLog), Stamp("21:00:15") + " - Conectado \"A\"\r\n" + Stamp("21:00:30") + " - Desconectado \"B\"\r\n");
}

TEST_F(Names, ALongNamedLineWhoseFlushFailedGoesOnFileOnce) {
  const TNames names = {std::string(256, '%'), std::string(256, '"'), std::string(256, '\n')};
  Start();
  fakes.files.FailNext(winapi::fakes::FileOp::Flush, 29, 3, kLog);
  Poll(names);
  Poll(names);
  Poll(TNames{});
  const std::string connect = ConnectLine(Stamp("21:00:15"), names);
  ASSERT_GT(connect.size(), 2000u);
  EXPECT_EQ(File(kLog), connect + "\r\n" + D("21:00:45"));
}

// The month boxes of every earlier version: the log read strictly in pairs,
// a pair counting when its first line holds "Conectado" and its second
// "Desconectado", each stamp its first 19 characters.
double MonthBoxRule(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    lines.push_back(log.substr(at, end - at));
    at = end + 2;
  }
  auto time = [](const std::string& line) {
    int d, mo, y, h, mi, s;
    std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s);
    return EncodeDateTime(y, mo, d, h, mi, s);
  };
  // Doubles at every step, as the totals are defined (the x87 keeps more).
  volatile double minutes = 0;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const std::string a = lines[i], b = i + 1 < lines.size() ? lines[i + 1] : "";
    if (a.find("Conectado") != std::string::npos && b.find("Desconectado") != std::string::npos) {
      const volatile double from = time(a), to = time(b);
      const volatile double pair = (to - from) / 0.00069444;
      minutes = minutes + pair;
    }
  }
  return minutes;
}

TEST_F(Names, AnOlderCopysMonthTotalsReadTheSameMinutes) {
  // Sessions of every awkward name, some joined by another later; then the
  // same sessions with no names.
  auto sessions = [&](bool named) {
    Fresh();
    Start();
    for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) {
      const std::string name = named ? kAwkwardNames[i] : "";
      const std::string other = named ? kAwkwardNames[(i + 3) % kAwkwardNames.size()] : "";
      Poll(TNames{name});
      for (std::size_t k = 0; k < i; ++k) Poll(TNames{name, other});
      Poll(TNames{});
    }
    Exit();
    return File(kLog);
  };
  const std::string plain = sessions(false);
  const std::string named = sessions(true);
  ASSERT_NE(named, plain);
  EXPECT_GT(MonthBoxRule(plain), 16);
  EXPECT_EQ(MonthBoxRule(named), MonthBoxRule(plain));
  EXPECT_DOUBLE_EQ(MonthTotalMinutes(TMonth{2004, 1}), MonthBoxRule(named));
}

}  // namespace

// ---------------------------------------------------------------- reading them back

namespace {

// Every session a reading hands on, with its names.
struct TNamesSink final : TSessionSink {
  std::vector<std::pair<std::string, TNames>> sessions;  // the first stamp's text, the names
  void Counted(const TLogSession& s) override {
    sessions.emplace_back(std::string(s.FirstStamp().view()) + (s.SecondPart ? " (2)" : ""), s.Names);
  }
  void Unclosed(const TLogSession& s) override { sessions.emplace_back(std::string(s.StartStamp.view()) + " open", s.Names); }
};

std::string Named(const std::string& line, const TNames& names) {
  return line.substr(0, line.size() - 2) + NamesText(names) + "\r\n";
}

}  // namespace

class NamesRead : public FakeDisk {};

TEST_F(NamesRead, EachSessionCarriesItsConnectionsAcrossTheTurnOfTheMonthToo) {
  fakes.files.SetFile(LogOf("200312"), C("30/12/2003 10:00:00") + D("30/12/2003 11:00:00") +
                                           Named(C("31/12/2003 23:00:00"), {"A"}));
  fakes.files.SetFile(kLog, Named(D("01/01/2004 01:00:00"), {"B"}) + Named(C("02/01/2004 10:00:00"), {"C", "D"}) +
                                Named(D("02/01/2004 11:00:00"), {"D", "E"}) + Named(C("03/01/2004 10:00:00"), {"F"}));
  using Sessions = std::vector<std::pair<std::string, TNames>>;
  // Both months in one reading, then each log alone (the other one looked at).
  TNamesSink both;
  TLogReading reading(TReadMode::Lenient, both);
  reading.Read(TMonth{2003, 12});
  reading.Read(TMonth{2004, 1});
  reading.Finish();
  EXPECT_EQ(both.sessions, (Sessions{{"30/12/2003 10:00:00", {}},
                                     {"31/12/2003 23:00:00", {"A", "B"}},
                                     {"31/12/2003 23:00:00 (2)", {"A", "B"}},
                                     {"02/01/2004 10:00:00", {"C", "D", "E"}},
                                     {"03/01/2004 10:00:00 open", {"F"}}}));
  TNamesSink december, january;
  ReadSessions(TMonth{2003, 12}, TReadMode::Lenient, december);
  ReadSessions(TMonth{2004, 1}, TReadMode::Lenient, january);
  EXPECT_EQ(december.sessions.back(), (std::pair<std::string, TNames>{"31/12/2003 23:00:00", {"A", "B"}}));
  EXPECT_EQ(january.sessions.front(), (std::pair<std::string, TNames>{"31/12/2003 23:00:00", {"A", "B"}}));
  // The totals are those of the same log without names.
  const double minutes = MonthTotalMinutes(TMonth{2004, 1});
  fakes.files.SetFile(kLog, D("01/01/2004 01:00:00") + C("02/01/2004 10:00:00") + D("02/01/2004 11:00:00") +
                                C("03/01/2004 10:00:00"));
  EXPECT_DOUBLE_EQ(MonthTotalMinutes(TMonth{2004, 1}), minutes);
}

TEST_F(NamesRead, TheHistoryKeepsEachSessionsNamesAndTheMinutesOfOneConnection) {
  fakes.files.SetFile(kLog, C("01/01/2004 10:00:00") + D("01/01/2004 11:00:00") +  // before names
                                Named(C("02/01/2004 10:00:00"), {"A"}) + D("02/01/2004 10:30:00") +
                                Named(C("02/01/2004 23:00:00"), {"B"}) + Named(D("03/01/2004 01:00:00"), {"A"}));
  const TMonthLog log = TMonthLog::Read(TMonth{2004, 1});
  ASSERT_EQ(log.SessionCount(), 3);
  EXPECT_EQ(log.NamesOf(0), TNames{});
  EXPECT_EQ(log.Session(1).Names, TNames{"A"});
  EXPECT_EQ(log.NamesOf(2), (TNames{"B", "A"}));
  const std::vector<double> a = log.MinutesPerDay("A"), b = log.MinutesPerDay("B");
  EXPECT_NEAR(a[1], 30 + 60, 0.01);  // a session both carried counts whole for each
  EXPECT_NEAR(a[2], 60, 0.01);
  EXPECT_NEAR(b[1], 60, 0.01);
  EXPECT_NEAR(a[0] + b[0], 0, 1e-9);
  EXPECT_EQ(log.MinutesPerDay(""), log.MinutesPerDay());
  const TMonthLog::TRows rows = TMonthLog::ReadRows({TMonth{2004, 1}}, TMonth{2004, 1}, nullptr, "B");
  EXPECT_EQ(rows.Connections, (TNames{"A", "B"}));
  EXPECT_EQ(rows.Summaries.at(TMonth{2004, 1}).Sessions, 1);
  EXPECT_NEAR(rows.Summaries.at(TMonth{2004, 1}).Minutes, 120, 0.01);
}

// A listing may hand on a name longer than a line keeps (RAS's array full,
// with no zero): kept cut short, once.
TEST_F(Names, ANameLongerThanKeptIsKeptOnce) {
  const std::string longer(kMaxConnectionName + 1, 'x');
  Start();
  Poll(TNames{longer});
  Poll(TNames{longer});
  Poll(TNames{});
  EXPECT_EQ(File(kLog), ConnectLine(Stamp("21:00:15"), {longer.substr(0, kMaxConnectionName)}) + "\r\n" + D("21:00:45"));
}
