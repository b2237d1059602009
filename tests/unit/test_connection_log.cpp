#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;
using winapi::fakes::FileOp;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";

class ConnectionLog : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
};

TEST_F(ConnectionLog, SessionOpenedAndClosedAcrossPolls) {
  Poll();  // 21:00:15, nothing listed
  EXPECT_EQ(File(kLog), "<missing>");
  EXPECT_EQ(FLinkhora->Panel2->Caption(), " Aguarde...");
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");

  Connect();
  Poll();  // 21:00:30
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:30 - Conectado\r\n");
  // The heartbeat, then the session's connect stamp.
  EXPECT_EQ(File(kMarker), "05/01/2004 21:00:30 - 200401\r\n05/01/2004 21:00:30 - 200401\r\n");
  EXPECT_TRUE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Conectado desde 05/01/2004 21:00:30");
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:00:30");

  Poll();  // 21:00:45: heartbeat only
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:30 - Conectado\r\n");
  EXPECT_EQ(File(kMarker), "05/01/2004 21:00:45 - 200401\r\n05/01/2004 21:00:30 - 200401\r\n");

  Disconnect();
  Poll();  // 21:01:00
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:30 - Conectado\r\n05/01/2004 21:01:00 - Desconectado\r\n");
  EXPECT_EQ(File(kMarker), "<missing>");
  EXPECT_FALSE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Desconectado em 05/01/2004 21:01:00");
  EXPECT_EQ(FLinkhora->Panel2->Caption(), FLinkhora->RxTrayIcon1->Hint());

  Poll();  // nothing more happens while nothing is listed
  EXPECT_EQ(File(kLog).size(), 31u + 2 + 34 + 2);
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Desconectado em 05/01/2004 21:01:00");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

TEST_F(ConnectionLog, WhatOpensASession) {
  struct Case {
    const char* name;
    std::vector<apptest::FakeConnection> connections;
    std::uint32_t enumError;
    bool opens;
  } cases[] = {
      {"connected", {{1, RASCS_Connected, 0, "a"}}, 0, true},
      {"still dialling", {{1, 2, 0, "a"}}, 0, true},
      {"with an error in its status", {{1, 0, 678, "a"}}, 0, true},
      {"two at once", {{1, RASCS_Connected, 0, "a"}, {2, RASCS_Connected, 0, "b"}}, 0, true},
      {"none", {}, 0, false},
      {"listing fails", {{1, RASCS_Connected, 0, "a"}}, 610, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.files.RemoveFile(kLog);
    fakes.files.RemoveFile(kMarker);
    FLinkhora->Log.SessionOpen = false;
    rasState.connections = c.connections;
    rasState.enumError = c.enumError;
    Poll();
    EXPECT_EQ(FLinkhora->Log.SessionOpen, c.opens);
    EXPECT_EQ(fakes.files.HasFile(kMarker), c.opens);
    const std::string log = File(kLog);
    EXPECT_EQ(log == "<missing>" ? 0 : std::count(log.begin(), log.end(), '\n'), c.opens ? 1 : 0);
  }
}

TEST_F(ConnectionLog, ListingErrorWhileOpenClosesAndTheNextSightingReopens) {
  Connect();
  Poll();
  rasState.enumError = 610;
  Poll();
  EXPECT_FALSE(FLinkhora->Log.SessionOpen);
  rasState.enumError = 0;
  Poll();
  EXPECT_EQ(File(kLog),
            "05/01/2004 21:00:15 - Conectado\r\n05/01/2004 21:00:30 - Desconectado\r\n"
            "05/01/2004 21:00:45 - Conectado\r\n");
}

TEST_F(ConnectionLog, BindingFailureEndsThePollWithNothingWritten) {
  fakes.modules.Find("rasapi32.dll")->FailToLoad();
  Connect();
  Poll();
  Poll();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error opening rasapi.dll."}));  // one box for the fault
  EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{});
  EXPECT_FALSE(FLinkhora->Log.SessionOpen);
  fakes.modules.Find("rasapi32.dll")->FailToLoad(false);
  Poll();  // the next poll tries again
  EXPECT_TRUE(FLinkhora->Log.SessionOpen);
}

TEST_F(ConnectionLog, SessionOverTheTurnOfAMonth) {
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 59, 40));
  Connect();
  Poll();  // 23:59:55
  Poll();  // 00:00:10 in February
  EXPECT_EQ(File(kMarker), "01/02/2004 00:00:10 - 200402\r\n31/01/2004 23:59:55 - 200401\r\n");
  Disconnect();
  Poll();
  EXPECT_EQ(File(kLog), "31/01/2004 23:59:55 - Conectado\r\n");
  EXPECT_EQ(File("Linkhora 200402.tvx"), "01/02/2004 00:00:25 - Desconectado\r\n");
}

TEST_F(ConnectionLog, RegionalSeparatorsShapeEveryLine) {
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  Connect();
  Poll();
  EXPECT_EQ(File(kLog), "05-01-2004 21.00.15 - Conectado\r\n");
  const std::string marker = File(kMarker);
  EXPECT_EQ(marker, "05-01-2004 21.00.15 - 200401\r\n05-01-2004 21.00.15 - 200401\r\n");
  EXPECT_EQ(marker.substr(0, 19), "05-01-2004 21.00.15");
  EXPECT_EQ(marker.substr(22, 6), "200401");
}

TEST_F(ConnectionLog, ADeletedMonthLogIsCreatedAgainByTheDisconnect) {
  Connect();
  Poll();
  fakes.files.RemoveFile(kLog);
  Disconnect();
  Poll();
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:30 - Desconectado\r\n");
}

TEST_F(ConnectionLog, MarkerIsReplacedThroughATemporaryFile) {
  fakes.files.SetFile(kMarker, "a much longer line than a marker line\r\nand a second one\r\n");
  Connect();
  Poll();
  EXPECT_EQ(File(kMarker), "05/01/2004 21:00:15 - 200401\r\n05/01/2004 21:00:15 - 200401\r\n");
  EXPECT_EQ(fakes.files.FileNames(), (std::vector<std::string>{kLog, kMarker}));
  bool renamed = false;
  for (const auto& call : fakes.files.Calls())
    if (call.op == FileOp::Rename && call.to == kMarker) renamed = true;
  EXPECT_TRUE(renamed);
}

// ---------------------------------------------------------------- faults

// Each fault stops the write steps of the polls it lasts; once it clears, the
// log holds every line in order, alternating, and the marker is right.
TEST_F(ConnectionLog, NoLineIsLostWhileTheLogCannotBeWritten) {
  struct Fault {
    const char* name;
    std::function<void(winapi::fakes::FakeFiles&, bool)> set;
  } faults[] = {
      {"disk full", [](auto& f, bool on) { f.SetDiskCapacity(on ? std::optional<std::size_t>(f.UsedBytes()) : std::nullopt); }},
      {"read-only directory", [](auto& f, bool on) { f.SetReadOnlyDirectory(on); }},
      {"log locked by another process", [](auto& f, bool on) { f.LockFile(kLog, on); }},
  };
  // When the fault starts: before the connect, before the disconnect.
  for (const auto& fault : faults) {
    for (int phase = 0; phase < 2; ++phase) {
      SCOPED_TRACE(std::string(fault.name) + (phase == 0 ? " at connect" : " at disconnect"));
      fakes.files.SetFile(kLog, "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 20:10:00 - Desconectado\r\n");
      fakes.files.RemoveFile(kMarker);
      FLinkhora->Log.SessionOpen = false;
      backend.MessageBoxes.clear();
      Disconnect();
      if (phase == 1) {
        Connect();
        Poll();
      }
      fault.set(fakes.files, true);
      if (phase == 0) Connect(); else Disconnect();
      Poll();
      Poll();
      EXPECT_EQ(backend.MessageBoxes.size(), 1u);  // one report for the fault, not one per poll
      fault.set(fakes.files, false);
      Poll();
      Disconnect();
      Poll();
      Poll();
      const std::string log = File(kLog);
      std::vector<std::string> lines;
      for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end - at));
      for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find(i % 2 == 0 ? " - Conectado" : " - Desconectado"), 19u) << log;
      EXPECT_EQ(lines.size() % 2, 0u) << log;
      EXPECT_FALSE(fakes.files.HasFile(kMarker));
      EXPECT_TRUE(!FLinkhora->Log.Owes());
      EXPECT_EQ(fakes.files.OpenHandles(), 0u);
    }
  }
}

TEST_F(ConnectionLog, OwedConnectLineKeepsItsStampAndOrder) {
  fakes.files.LockFile(kLog);
  Connect();
  Poll();  // 21:00:15 marker written, connect line owed
  EXPECT_EQ(Boxes(), std::vector<std::string>{"I/O error 32.\nLinkhora 200401.tvx: The process cannot access the "
                                               "file because it is being used by another process."});
  EXPECT_TRUE(FLinkhora->Log.SessionOpen);
  EXPECT_TRUE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(File(kMarker), "05/01/2004 21:00:15 - 200401\r\n05/01/2004 21:00:15 - 200401\r\n");
  fakes.files.LockFile(kLog, false);
  Disconnect();
  Poll();  // 21:00:30: owed line first, then the disconnect
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:15 - Conectado\r\n05/01/2004 21:00:30 - Desconectado\r\n");
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

TEST_F(ConnectionLog, MarkerStaysUntilTheDisconnectLineIsOnFile) {
  Connect();
  Poll();
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();  // 21:00:30: disconnect owed
  EXPECT_TRUE(fakes.files.HasFile(kMarker));
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Desconectado em 05/01/2004 21:00:30");
  Poll();  // still locked
  EXPECT_TRUE(fakes.files.HasFile(kMarker));
  fakes.files.LockFile(kLog, false);
  Poll();
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:15 - Conectado\r\n05/01/2004 21:00:30 - Desconectado\r\n");
}

// The heartbeat failing stops nothing else: the session opens with its own
// stamp, and the marker comes at the first poll that can write it.
TEST_F(ConnectionLog, MarkerThatCannotBeWrittenStopsNothingElse) {
  fakes.files.FailNext(FileOp::Rename, winapi::kErrorAccessDenied, 3);  // two heartbeats, one retry
  Connect();
  Poll();
  Poll();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"File access denied.\nLinkhora Conectado.tvx: Access is denied."});
  EXPECT_TRUE(FLinkhora->Log.SessionOpen);
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:15 - Conectado\r\n");
  EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{kLog});  // no temporary left behind
  Poll();
  EXPECT_EQ(File(kMarker), "05/01/2004 21:00:45 - 200401\r\n05/01/2004 21:00:15 - 200401\r\n");
}

// ---------------------------------------------------------------- recovery

class Recovery : public AppFixture {};

TEST_F(Recovery, StartCases) {
  struct Case {
    const char* name;
    const char* marker;        // null: no marker
    const char* logName;
    const char* logBefore;     // null: no log
    const char* logAfter;      // null: no log
    bool markerAfter;
  } cases[] = {
      {"open session closed with the heartbeat", "05/01/2004 21:07:33 - 200401\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n", "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n",
       false},
      // Nothing to close: the marker goes.
      {"month log missing", "05/01/2004 21:07:33 - 200401\r\n", kLog, nullptr, nullptr, false},
      // A marker of no month names no log: deleted, nothing written.
      {"empty marker", "", "Linkhora .tvx", nullptr, nullptr, false},
      {"short marker", "05/01/2004 21:07:33 - 20\r\n", "Linkhora 20.tvx", nullptr, nullptr, false},
      {"later month: the marker's own month", "31/12/2003 23:50:00 - 200312\r\n", "Linkhora 200312.tvx",
       "31/12/2003 22:00:00 - Conectado\r\n",
       "31/12/2003 22:00:00 - Conectado\r\n31/12/2003 23:50:00 - Desconectado\r\n", false},
      {"disconnect already on file", "05/01/2004 21:07:33 - 200401\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n",
       "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n", false},
      {"connect line was never written", "05/01/2004 21:07:33 - 200401\r\n", kLog, "",
       "", false},
      {"garbage marker", "\x01\xFFgarbage\r\nmore", "Linkhora .tvx", nullptr, nullptr, false},
      {"only the first marker line counts", "05/01/2004 21:07:33 - 200401\r\n06/01/2004 00:00:00 - 200402\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n", "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n",
       false},
      {"no marker", nullptr, kLog, "05/01/2004 20:00:00 - Conectado\r\n", "05/01/2004 20:00:00 - Conectado\r\n", false},
      {"blank line after the connect line (Enter pressed in Notepad)", "05/01/2004 21:07:33 - 200401\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n\r\n",
       "05/01/2004 20:00:00 - Conectado\r\n\r\n05/01/2004 21:07:33 - Desconectado\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& n : fakes.files.FileNames()) fakes.files.RemoveFile(n);
    if (c.marker != nullptr) fakes.files.SetFile(kMarker, c.marker);
    if (c.logBefore != nullptr) fakes.files.SetFile(c.logName, c.logBefore);
    CreateMainWindow();
    EXPECT_EQ(File(c.logName), c.logAfter != nullptr ? c.logAfter : "<missing>");
    EXPECT_EQ(fakes.files.HasFile(kMarker), c.markerAfter);
    EXPECT_TRUE(Boxes().empty());
    // A second start adds nothing.
    TComponent::Free(FLinkhora);
    CreateMainWindow();
    EXPECT_EQ(File(c.logName), c.logAfter != nullptr ? c.logAfter : "<missing>");
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

TEST_F(Recovery, TotalsShownAtStartLeaveOutTheSessionClosedByIt) {
  fakes.files.SetFile(kLog, "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 20:30:00 - Desconectado\r\n"
                            "05/01/2004 20:40:00 - Conectado\r\n");
  fakes.files.SetFile(kMarker, "05/01/2004 20:50:00 - 200401\r\n");
  CreateMainWindow();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

TEST_F(Recovery, FailedAppendKeepsTheMarkerForTheNextStart) {
  fakes.files.SetFile(kLog, "05/01/2004 20:00:00 - Conectado\r\n");
  fakes.files.SetFile(kMarker, "05/01/2004 21:07:33 - 200401\r\n");
  fakes.files.LockFile(kLog);
  CreateMainWindow();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(fakes.files.HasFile(kMarker));
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

// ---------------------------------------------------------------- totals

class MonthTotals : public AppFixture {
 protected:
  struct Shown {
    std::string minutes, hours, days;
  };
  Shown Totals(const std::string& log) {
    fakes.files.SetFile(kLog, log);
    FLinkhora->ShowMonthTotals();
    return {FLinkhora->Label1->Caption(), FLinkhora->Label32->Caption(), FLinkhora->Label33->Caption()};
  }
  void SetUp() override { CreateMainWindow(); }
};

std::string Session(const char* from, const char* to) {
  return std::string("05/01/2004 ") + from + " - Conectado\r\n05/01/2004 " + to + " - Desconectado\r\n";
}

TEST_F(MonthTotals, Examples) {
  struct Case {
    const char* name;
    std::string log;
    char thousands;
    const char* minutes;
    const char* hours;
    const char* days;
  } cases[] = {
      {"empty file", "", ',', "Minuto(s): 0", "Horas(s): 0", "Dias(s): 0"},
      {"half an hour", Session("21:00:00", "21:30:00"), ',', "Minuto(s): 30", "Horas(s): 1", "Dias(s): 0"},
      {"ninety minutes", Session("10:00:00", "11:30:00"), ',', "Minuto(s): 90", "Horas(s): 2", "Dias(s): 0"},
      {"1500 minutes", "01/01/2004 00:00:00 - Conectado\r\n02/01/2004 01:00:00 - Desconectado\r\n", '.',
       "Minuto(s): 1.500", "Horas(s): 25", "Dias(s): 1"},
      {"open session at the end", Session("10:00:00", "10:10:00") + "05/01/2004 11:00:00 - Conectado\r\n", ',',
       "Minuto(s): 10", "Horas(s): 0", "Dias(s): 0"},
      {"closing stamp earlier adds nothing", Session("10:00:00", "09:00:00"), ',', "Minuto(s): 0", "Horas(s): 0",
       "Dias(s): 0"},
      {"two connect lines: the first is unclosed",
       "05/01/2004 08:00:00 - Conectado\r\n" + Session("10:00:00", "10:05:00"), ',', "Minuto(s): 5",
       "Horas(s): 0", "Dias(s): 0"},
      {"a leading disconnect line with no session from last month",
       "01/01/2004 00:20:00 - Desconectado\r\n" + Session("10:00:00", "10:05:00"), ',', "Minuto(s): 5",
       "Horas(s): 0", "Dias(s): 0"},
      {"a stray disconnect line later on", Session("10:00:00", "10:05:00") + "05/01/2004 11:00:00 - Desconectado\r\n" +
           Session("12:00:00", "12:05:00"), ',', "Minuto(s): 10", "Horas(s): 0", "Dias(s): 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormatSettings.ThousandSeparator = c.thousands;
    const Shown s = Totals(c.log);
    EXPECT_EQ(s.minutes, c.minutes);
    EXPECT_EQ(s.hours, c.hours);
    EXPECT_EQ(s.days, c.days);
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

TEST_F(MonthTotals, ADayCountsSlightlyMoreThan1440Minutes) {
  // 0.00069444 is a little under a minute in days.
  const Shown s = Totals(std::string("01/01/2004 00:00:00 - Conectado\r\n") +
                         "21/01/2004 00:00:00 - Desconectado\r\n");  // 20 days
  EXPECT_EQ(s.minutes, "Minuto(s): 28,800");  // 28800.18...
  EXPECT_EQ(s.days, "Dias(s): 20");
}

TEST_F(MonthTotals, NoFileLeavesTheDesignCaptions) {
  FLinkhora->ShowMonthTotals();
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s):");
  EXPECT_EQ(FLinkhora->Label32->Caption(), "Hora(s):");
  EXPECT_EQ(FLinkhora->Label33->Caption(), "Dia(s):");
  EXPECT_EQ(FLinkhora->Label36->Caption(), "Minuto(s):");
}

TEST_F(MonthTotals, UnreadableStampRaisesAndChangesNoLabel) {
  Totals(Session("10:00:00", "10:30:00"));
  fakes.files.SetFile(kLog, "05/01/2004 1O:00:00 - Conectado\r\n05/01/2004 10:30:00 - Desconectado\r\n");
  EXPECT_THROW(FLinkhora->ShowMonthTotals(), EConvertError);
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 30");
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  // Lines written under other separators do not read either.
  FormatSettings.DateSeparator = '-';
  fakes.files.SetFile(kLog, Session("10:00:00", "10:30:00"));
  EXPECT_THROW(FLinkhora->ShowMonthTotals(), EConvertError);
}

TEST_F(MonthTotals, UnreadableFileRaisesInputOutputError) {
  fakes.files.MakeDirectory(kLog);
  FLinkhora->RxSpeedButton6->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"File access denied.\nLinkhora 200401.tvx: Access is denied."});
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s):");
}

}  // namespace
