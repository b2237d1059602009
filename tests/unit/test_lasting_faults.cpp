// The connection log under faults that last: the poll goes on, one error box
// per fault, every line once, owed lines that outlive the program, and one
// copy of the program per folder.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;
using winapi::fakes::FileOp;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";
constexpr long kWriteFault = 29;

std::string Line(const char* stamp, bool connect) {
  return std::string(stamp) + (connect ? " - Conectado\r\n" : " - Desconectado\r\n");
}
std::string C(const char* time) { return Line((std::string("05/01/2004 ") + time).c_str(), true); }
std::string D(const char* time) { return Line((std::string("05/01/2004 ") + time).c_str(), false); }

class LastingFaults : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }

  // A start on a marker and the files before it; "<missing>" for no file.
  struct RecoveryCase {
    const char* name;
    std::string marker;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
  };
  // The files after the start, the marker gone and no box; a second start
  // changes nothing.
  void ExpectRecovery(const std::vector<RecoveryCase>& cases) {
    Exit();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Fresh();
      fakes.files.SetFile(kMarker, c.marker);
      for (const auto& [name, text] : c.before) fakes.files.SetFile(name, text);
      for (int start = 0; start < 2; ++start) {
        CreateMainWindow();
        for (const auto& [name, text] : c.after) EXPECT_EQ(File(name), text) << name;
        EXPECT_FALSE(fakes.files.HasFile(kMarker));
        EXPECT_TRUE(Boxes().empty());
        Exit();
      }
    }
  }
  // The marker's first line, or "<missing>".
  std::string Beat() const {
    const std::string m = File(kMarker);
    return m == "<missing>" ? m : m.substr(0, m.find("\r\n"));
  }
};

// ---------------------------------------------------------------- the poll goes on, one box

// The month log held open elsewhere for a minute while a connection comes
// up; the user leaves the error box open all that time. The polls inside
// the box's loop keep the heartbeat going and open no second box; once the
// log is free the connect line is written once, with the stamp of the poll
// that saw the connection.
TEST_F(LastingFaults, TheLogHeldOpenForAMinute) {
  std::vector<std::string> beats;
  backend.WhileMessageBoxOpen = [&](const headless::MessageBoxRecord&) {
    for (int i = 0; i < 4; ++i) {
      Poll();
      beats.push_back(Beat());
    }
    fakes.files.LockFile(kLog, false);
    Poll();  // the owed line goes out; the box is still open
    beats.push_back(Beat());
  };
  fakes.files.LockFile(kLog);
  Connect();
  Poll();  // 21:00:15
  EXPECT_EQ(backend.MostOpenMessageBoxes, 1);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(beats, (std::vector<std::string>{"05/01/2004 21:00:30 - 200401", "05/01/2004 21:00:45 - 200401",
                                             "05/01/2004 21:01:00 - 200401", "05/01/2004 21:01:15 - 200401",
                                             "05/01/2004 21:01:30 - 200401"}));
  EXPECT_EQ(File(kLog), C("21:00:15"));
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:00:15");
  Disconnect();
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:45"));
  EXPECT_EQ(File(kMarker), "<missing>");
}

// A fault shows one box however many polls it lasts, a box the user has
// closed included; once a poll has gone through, the next fault shows one.
TEST_F(LastingFaults, OneBoxPerFault) {
  fakes.files.SetDiskCapacity(0);  // the heartbeat fails at every poll
  Connect();
  for (int i = 0; i < 5; ++i) Poll();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "I/O error 112.\nLinkhora Conectado.tvx: There is not enough space on the disk.");
  EXPECT_TRUE(FLinkhora->Log.SessionOpen);
  fakes.files.SetDiskCapacity(std::nullopt);
  Poll();  // clear: the owed connect line and the heartbeat go through
  EXPECT_EQ(File(kLog), C("21:00:15"));
  EXPECT_EQ(Boxes().size(), 1u);
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();
  Poll();
  EXPECT_EQ(Boxes().size(), 2u);
  fakes.files.LockFile(kLog, false);
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:45"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// Whatever fails while an error box is open shows nothing more, whoever
// raised it; after the box, boxes show again.
TEST_F(LastingFaults, NoSecondBoxWhileOneIsOpen) {
  int nested = 0;
  backend.WhileMessageBoxOpen = [&](const headless::MessageBoxRecord&) {
    if (nested++ > 0) return;
    app->Dispatch([] { throw Exception("another fault"); });
    app->ShowException("a third one");
  };
  app->ShowException("first");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"first."});
  EXPECT_EQ(backend.MostOpenMessageBoxes, 1);
  EXPECT_FALSE(app->ErrorBoxOpen());
  app->ShowException("later");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"first.", "later."}));
}

// ---------------------------------------------------------------- every line once

// A session, a drop, a second session: the four lines once each, in order,
// with the stamps of the polls that saw the changes, whatever the appends
// meet on the way.
TEST_F(LastingFaults, EveryLineOnceWhateverTheAppendMeets) {
  struct Case {
    const char* name;
    std::function<void(winapi::fakes::FakeFiles&)> fault;
    int polls;  // the fault lasts for this many polls (0: it ends by itself)
    std::string fragment;  // what a broken-off write left on a line of its own
  } cases[] = {
      {"a flush that fails after the write", [](auto& f) { f.FailNext(FileOp::Flush, kWriteFault, 3, kLog); }, 0, ""},
      {"a close that fails", [](auto& f) { f.FailNext(FileOp::Close, kWriteFault, 3, kLog); }, 0, ""},
      {"a write that stops half way", [](auto& f) { f.BreakNextWrite(10, 112, 1, kLog); }, 0, "05/01/2004\r\n"},
      {"a log held for ten polls", [](auto& f) { f.LockFile(kLog); }, 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.fault(fakes.files);
    const std::vector<int> link = {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // per poll: a connection listed
    for (std::size_t i = 0; i < link.size(); ++i) {
      if (c.polls > 0 && static_cast<int>(i) == c.polls) fakes.files.LockFile(kLog, false);
      if (link[i]) Connect(); else Disconnect();
      Poll();
    }
    EXPECT_EQ(File(kLog), c.fragment + C("21:00:15") + D("21:00:45") + C("21:01:00") + D("21:01:15"));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    EXPECT_TRUE(!FLinkhora->Log.Owes());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

// ---------------------------------------------------------------- the marker's second line

// The marker names the session's connect line, so the next start writes an
// owed connect line and closes the session, wherever the lines belong.
TEST_F(LastingFaults, RecoveryWithTheConnectStamp) {
  const char* const kDec = "Linkhora 200312.tvx";
  const std::string beat = "05/01/2004 21:07:33 - 200401\r\n";
  ExpectRecovery({
      {"the connect line was owed", beat + "05/01/2004 21:00:00 - 200401\r\n",
       {{kLog, C("20:00:00") + D("20:30:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}}},
      {"no log at all", beat + "05/01/2004 21:00:00 - 200401\r\n", {}, {{kLog, C("21:00:00") + D("21:07:33")}}},
      {"open session", beat + "05/01/2004 21:00:00 - 200401\r\n", {{kLog, C("21:00:00")}},
       {{kLog, C("21:00:00") + D("21:07:33")}}},
      {"closed already", beat + "05/01/2004 21:00:00 - 200401\r\n", {{kLog, C("21:00:00") + D("21:07:40")}},
       {{kLog, C("21:00:00") + D("21:07:40")}}},
      {"over the turn of the month, nothing yet in the new one", beat + "31/12/2003 23:00:00 - 200312\r\n",
       {{kDec, Line("31/12/2003 23:00:00", true)}},
       {{kDec, Line("31/12/2003 23:00:00", true)}, {kLog, D("21:07:33")}}},
      {"over the turn of the month, the connect line owed", beat + "31/12/2003 23:00:00 - 200312\r\n",
       {{kDec, ""}},
       {{kDec, Line("31/12/2003 23:00:00", true)}, {kLog, D("21:07:33")}}},
      {"over the turn of the month, closed already", beat + "31/12/2003 23:00:00 - 200312\r\n",
       {{kDec, Line("31/12/2003 23:00:00", true)}, {kLog, D("21:07:40")}},
       {{kDec, Line("31/12/2003 23:00:00", true)}, {kLog, D("21:07:40")}}},
      {"the drop first seen in the new month, closed in its log", "31/12/2003 23:59:50 - 200312\r\n",
       {{kDec, Line("31/12/2003 23:00:00", true)}, {kLog, Line("01/01/2004 00:00:05", false) + C("20:00:00")}},
       {{kDec, Line("31/12/2003 23:00:00", true)}, {kLog, Line("01/01/2004 00:00:05", false) + C("20:00:00")}}},
      {"a second line that does not read: as a marker of one line", beat + "05/01/2004 21:00:00 - 2004\r\n",
       {{kLog, C("21:00:00")}}, {{kLog, C("21:00:00") + D("21:07:33")}}},
  });
}

// ---------------------------------------------------------------- what the marker carries

// While a session is open, the marker also carries what the log is still
// owed, so a crash or an exit loses none of it.
TEST_F(LastingFaults, TheMarkerCarriesWhatIsOwed) {
  Connect();
  Poll();  // 21:00:15 on file
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();  // 21:00:30 owed
  Connect();
  Poll();  // 21:00:45 owed behind it
  Poll();
  EXPECT_EQ(File(kMarker), "05/01/2004 21:01:00 - 200401\r\n05/01/2004 21:00:45 - 200401\r\n" + D("21:00:30") +
                               C("21:00:45"));
  fakes.files.LockFile(kLog, false);
  Poll();
  EXPECT_EQ(File(kMarker), "05/01/2004 21:01:15 - 200401\r\n05/01/2004 21:00:45 - 200401\r\n");
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("21:00:45"));
}

// The lines after the marker's second: owed log lines, and sessions of
// earlier markers still to close. The start writes them in order before it
// closes the marker's own session, and passes over what is on file already.
TEST_F(LastingFaults, RecoveryWritesWhatTheMarkerCarries) {
  const char* const kDec = "Linkhora 200312.tvx";
  const std::string head = "05/01/2004 21:07:33 - 200401\r\n05/01/2004 21:00:00 - 200401\r\n";
  ExpectRecovery({
      {"an earlier session's owed disconnect line", head + D("20:30:00"), {{kLog, C("20:00:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}}},
      {"the owed line went on file after the marker", head + D("20:30:00"),
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}}},
      {"an owed line of last month goes to last month's log", head + Line("31/12/2003 23:50:00", false),
       {{kDec, Line("31/12/2003 23:00:00", true)}},
       {{kDec, Line("31/12/2003 23:00:00", true) + Line("31/12/2003 23:50:00", false)},
        {kLog, C("21:00:00") + D("21:07:33")}}},
      {"an earlier marker's session still to close",
       head + "05/01/2004 20:10:00 - 200401 05/01/2004 20:00:00 - 200401\r\n", {{kLog, C("20:00:00")}},
       {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:00") + D("21:07:33")}}},
      {"an earlier marker's session whose connect line was owed too",
       head + "05/01/2004 20:10:00 - 200401 05/01/2004 20:00:00 - 200401\r\n", {},
       {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:00") + D("21:07:33")}}},
      {"an earlier marker of one line", head + "05/01/2004 20:10:00 - 200401\r\n", {{kLog, C("20:00:00")}},
       {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:00") + D("21:07:33")}}},
      {"lines that are not ours are passed over",
       head + "xx/01/2004 20:30:00 - Desconectado\r\n05/01/2004 20:30:00 - Desconectad0\r\n"
              "05/01/2004 20:30:00 - \\..\\ab\r\n05/01/2004 20:30:00 - 200401 garbage\r\nhello\r\n",
       {{kLog, C("20:00:00") + D("20:30:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}, {"ab.tvx", "<missing>"}}},
      {"an earlier session whose close has no time that reads", head + "xx/01/2004 20:10:00 - 200401\r\n",
       {{kLog, C("20:00:00")}}, {{kLog, C("20:00:00") + C("21:00:00") + D("21:07:33")}}},
  });
}

// Windows 9x replaces the marker by delete and move: a crash between the two
// leaves only the replacement, which the start takes for the marker. Beside
// a marker, a replacement is one a crash cut short, and goes.
TEST_F(LastingFaults, AReplacementLeftByACrashInTheMiddleOfAReplace) {
  const std::string marker = "05/01/2004 21:07:33 - 200401\r\n05/01/2004 21:00:00 - 200401\r\n";
  const std::string replacement = std::string(kMarker) + ".tmp";
  struct Case {
    const char* name;
    bool markerThere;
    std::string replacementText;
  } cases[] = {
      {"only the replacement", false, marker},
      {"the marker and a replacement cut short", true, "05/01/2004 21:07:48 - 2004"},
  };
  Exit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("21:00:00"));
    if (c.markerThere) fakes.files.SetFile(kMarker, marker);
    fakes.files.SetFile(replacement, c.replacementText);
    CreateMainWindow();
    EXPECT_EQ(File(kLog), C("21:00:00") + D("21:07:33"));
    EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{kLog});
    EXPECT_TRUE(Boxes().empty());
    Exit();
  }
}

// A log the user set read-only, whose session a marker left behind already
// shows closed: nothing is owed to it, so nothing waits on it either.
TEST_F(LastingFaults, AClosedSessionInALogSetReadOnly) {
  Exit();
  fakes.files.SetFile(kLog, C("21:00:00") + D("21:07:33"));
  fakes.files.SetReadOnlyFile(kLog);
  fakes.files.SetFile(kMarker, "05/01/2004 21:07:33 - 200401\r\n05/01/2004 21:00:00 - 200401\r\n");
  CreateMainWindow();
  EXPECT_EQ(File(kLog), C("21:00:00") + D("21:07:33"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(!FLinkhora->Log.Owes());
}

// A line already on file is not written again, wherever a start or a retry
// finds it: last (ended and flushed), after a byte-order mark an editor put
// in front, or, for a line read back from the marker, anywhere.
TEST_F(LastingFaults, ALineAlreadyOnFileIsNotWrittenAgain) {
  const std::string line = "05/01/2004 21:00:15 - Conectado";
  struct Case {
    const char* name;
    std::string before;
    bool anywhere;
    std::string after;
  } cases[] = {
      {"last, whole", C("21:00:15"), false, C("21:00:15")},
      {"last, its line break cut short", line + "\r", false, C("21:00:15")},
      {"last, after a byte-order mark", "\xEF\xBB\xBF" + C("21:00:15"), false, "\xEF\xBB\xBF" + C("21:00:15")},
      {"not last", C("21:00:15") + D("21:00:30"), false, C("21:00:15") + D("21:00:30") + C("21:00:15")},
      {"not last, looked for anywhere", C("21:00:15") + D("21:00:30"), true, C("21:00:15") + D("21:00:30")},
      {"missing: created", "<missing>", false, C("21:00:15")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.files.RemoveFile(kLog);
    if (c.before != "<missing>") fakes.files.SetFile(kLog, c.before);
    AppendLineOnce(FLinkhora->Log.LogFile, kLog, line, c.anywhere);
    fakes.files.PowerCut();  // what was written is on the disk
    EXPECT_EQ(File(kLog), c.after);
    fakes.files.PowerOn();
  }
}

// A connect line still owed when the program closes: one last try, and when
// that fails too, the next start writes it and closes the session.
TEST_F(LastingFaults, AnOwedConnectLineOutlivesTheProgram) {
  fakes.files.LockFile(kLog);
  Connect();
  Poll();  // 21:00:15
  Poll();  // 21:00:30
  TComponent::Free(FLinkhora);
  FLinkhora = nullptr;
  EXPECT_EQ(File(kLog), "");
  fakes.files.LockFile(kLog, false);
  ResetLinkhoraModuleState();
  CreateMainWindow();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

TEST_F(LastingFaults, OwedLinesGetALastTryAtClose) {
  fakes.files.LockFile(kLog);
  Connect();
  Poll();
  fakes.files.LockFile(kLog, false);
  Disconnect();
  TComponent::Free(FLinkhora);  // before the next poll
  FLinkhora = nullptr;
  EXPECT_EQ(File(kLog), C("21:00:15"));
}

// ---------------------------------------------------------------- found under Wine

// Each case: the files at start, what the program then does, the files after.
TEST_F(LastingFaults, FoundByTryingToBreakIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;
    std::function<void()> run;
    std::map<std::string, std::string> after;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a log saved without its last line break gets the next line on its own",
       {{kLog, C("20:00:00") + "05/01/2004 20:10:00 - Desconectado"}},
       [&] {
         Connect();
         Poll();
       },
       {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:15")}},
       {}},
      {"the recovery's line too",
       {{kLog, "05/01/2004 20:00:00 - Conectado"}, {kMarker, "05/01/2004 20:10:00 - 200401\r\n"}},
       [] {},
       {{kLog, C("20:00:00") + D("20:10:00")}, {kMarker, "<missing>"}},
       {}},
      {"a fragment from a full disk stands alone",
       {{kLog, C("20:00:00") + "05/01/2004"}, {kMarker, "05/01/2004 20:10:00 - 200401\r\n05/01/2004 20:00:00 - 200401\r\n"}},
       [] {},
       {{kLog, C("20:00:00") + "05/01/2004\r\n" + D("20:10:00")}, {kMarker, "<missing>"}},
       {}},
      {"a bad stamp in the log: the recovery still runs, the box comes after it",
       {{kLog, "31/02/2004 10:00:00 - Conectado\r\n31/02/2004 10:30:00 - Desconectado\r\n" + C("20:00:00")},
        {kMarker, "05/01/2004 20:10:00 - 200401\r\n05/01/2004 20:00:00 - 200401\r\n"}},
       [] {},
       {{kLog, "31/02/2004 10:00:00 - Conectado\r\n31/02/2004 10:30:00 - Desconectado\r\n" + C("20:00:00") +
                   D("20:10:00")},
        {kMarker, "<missing>"}},
       {"'31/02/2004 10:00:00' is not a valid date and time."}},
      {"a month key that is a path writes nowhere",
       {{kMarker, "05/01/2004 21:07:33 - \\..\\ab\r\n"}, {"..\\ab.tvx", C("20:00:00")}, {"Linkhora \\..\\ab.tvx", C("20:00:00")}},
       [] {},
       {{kMarker, "<missing>"}, {"..\\ab.tvx", C("20:00:00")}, {"Linkhora \\..\\ab.tvx", C("20:00:00")}},
       {}},
      {"a month key with letters", {{kMarker, "05/01/2004 21:07:33 - 2004ab\r\n"}, {"Linkhora 2004ab.tvx", C("20:00:00")}},
       [] {},
       {{kMarker, "<missing>"}, {"Linkhora 2004ab.tvx", C("20:00:00")}},
       {}},
  };
  TComponent::Free(FLinkhora);
  FLinkhora = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (const auto& [name, text] : c.before) fakes.files.SetFile(name, text);
    CreateMainWindow();
    c.run();
    for (const auto& [name, text] : c.after) EXPECT_EQ(File(name), text) << name;
    EXPECT_EQ(Boxes(), c.boxes);
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

// Two copies in one folder: the second finds the first by the folder's
// name, whatever its letter case and slashes, asks it to show its window
// and does not run; a copy in another folder runs.
TEST_F(LastingFaults, OneCopyPerFolder) {
  EXPECT_TRUE(ClaimFolder("C:\\Logs\\Linkhora"));
  const std::string name = backend.ShowRequestName;
  EXPECT_EQ(name, "Linkhora:C:/LOGS/LINKHORA");
  EXPECT_EQ(name.find('\\'), std::string::npos);
  EXPECT_FALSE(FLinkhora->Visible());
  EXPECT_FALSE(ClaimFolder("c:/logs/linkhora\\"));
  EXPECT_EQ(backend.ShowRequestsPosted, std::vector<std::string>{name});
  backend.PumpMessages();
  EXPECT_TRUE(FLinkhora->Visible());  // shown as from the tray
  EXPECT_TRUE(FLinkhora->Timer2->Enabled());
  FLinkhora->Hide();
  FLinkhora->Show();
  EXPECT_FALSE(ClaimFolder("C:\\LOGS\\LINKHORA"));
  backend.PumpMessages();
  EXPECT_TRUE(FLinkhora->Visible());  // a shown window stays shown
  EXPECT_TRUE(ClaimFolder("C:\\Other"));
  EXPECT_EQ(InstanceName("C:\\Acentua\xE7\xE3o"), InstanceName("c:\\ACENTUA\xC7\xC3O"));
  const std::string longName = InstanceName("C:\\" + std::string(300, 'a'));
  EXPECT_LE(longName.size(), 64u);
  EXPECT_NE(longName, InstanceName("C:\\" + std::string(301, 'a')));
  // The same folder by its short name; the name as given where the system
  // cannot say (95, NT 4).
  fakes.system.SetLongPath("C:\\PROGRA~1\\LINKHORA", "C:\\Program Files\\Linkhora");
  EXPECT_TRUE(ClaimFolder("C:\\Program Files\\Linkhora"));
  EXPECT_FALSE(ClaimFolder("C:\\PROGRA~1\\LINKHORA"));
  fakes.system.WithoutLongPaths(true);
  EXPECT_FALSE(ClaimFolder("C:\\Program Files\\Linkhora"));
  EXPECT_TRUE(ClaimFolder("C:\\PROGRA~2\\LINKHORA"));
  // Made by another user's copy: not ours to open, but taken all the same.
  fakes.system.SetCreateMutexResult(winapi::kErrorAccessDenied);
  EXPECT_FALSE(ClaimFolder("C:\\Shared"));
}

// ---------------------------------------------------------------- the error box's text

TEST_F(LastingFaults, ErrorBoxText) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string shown;
  } cases[] = {
      {"a file error: the system's words on a second line", [] { throw EInOutError(32, "Linkhora 200401.tvx"); },
       "I/O error 32.\nLinkhora 200401.tvx: The process cannot access the file because it is being used by another "
       "process."},
      {"disk full", [] { throw EInOutError(39, "Linkhora Conectado.tvx"); },
       "I/O error 39.\nLinkhora Conectado.tvx: The disk is full."},
      {"a code the system has no words for", [] { throw EInOutError(1234, "x.tvx"); }, "I/O error 1234.\nx.tvx"},
      {"the text-file layer's own code", [] { throw EInOutError(103, "x.tvx"); }, "I/O error 103.\nx.tvx"},
      {"no file name", [] { throw EInOutError(5); }, "File access denied.\nAccess is denied."},
      {"a NUL byte: up to it, the full stop where it is seen",
       [] { throw EConvertError(std::string("'05/01\0/2004' is not a valid date and time", 42)); }, "'05/01."},
      {"a NUL in the file's name", [] { throw EInOutError(5, std::string("ab\0cd", 5)); },
       "File access denied.\nab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.MessageBoxes.clear();
    app->Dispatch(c.raise);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], c.shown);
    EXPECT_EQ(backend.MessageBoxes[0].Caption, "Linkhora");
  }
}

}  // namespace
