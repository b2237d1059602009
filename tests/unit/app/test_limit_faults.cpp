// The allowance, its figure, its warnings and the export against what an
// unlucky disk, a clock set back or a name spelled another way does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LimitFixture.h"
#include "log/Cycle.h"
#include "app/HistoricoU.h"
#include "log/Allowance.h"

namespace {

using namespace apptest;
using winapi::kHkeyCurrentUser;

// ---------------------------------------------------------------- the tip

// A figure at or past the limit, with a few minutes more, is longer than the
// longest one within it: the state line and the figure must still fit the
// 63 characters every tray shows, or the old shells cut its end off.
TEST(LimitFigures, AFigurePastTheLimitStillFitsTheShortestTip) {
  struct Case {
    std::int64_t seconds;
    int hours;
  } cases[] = {
      {100 * kHour + 10 * kMinute, 100},  // "100 h 10 min de 100 h (100%)"
      {450 * kHour + 30 * kMinute, 400},  // "450 h 30 min de 400 h (112%)"
      {743 * kHour + 59 * kMinute, 1},    // "743 h 59 min de 1 h (74398%)"
  };
  for (const Case& c : cases) {
    const std::string tip = "Desconectado em 05/01/2004 21:00:00\n" + UsageCaption(c.seconds, c.hours);
    EXPECT_LE(tip.size(), TRxTrayIcon::kMaxTipShown) << tip;
    EXPECT_EQ(tip.back(), ')') << tip;
  }
}

// ---------------------------------------------------------------- the program

class FigureInTheTray : public LimitFixture {};

// A log held by another program from the start: one box for the fault, with
// a limit set as without one, however many polls it lasts.
TEST_F(FigureInTheTray, ALogHeldFromTheStartGetsOneBoxWithALimitToo) {
  for (std::uint32_t hours : {0u, 1u}) {
    SCOPED_TRACE(hours);
    Fresh();
    Limit(hours, 4);
    fakes.files.SetFile(kLog, C("04/01/2004 10:00:00") + D("04/01/2004 10:50:00"));
    fakes.files.LockFile(kLog);
    CreateMainWindow();
    for (int i = 0; i < 4; ++i) Poll();
    EXPECT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
    Exit();
  }
}

// The disconnect line cannot be written (a full disk): the session just
// closed is still known, so the cycle's figure must not fall back by it.
TEST_F(FigureInTheTray, TheFigureKeepsASessionWhoseDisconnectLineIsOwed) {
  Limit(1, 4);
  fakes.files.SetFile(kLog, C("04/01/2004 10:00:00") + D("04/01/2004 10:30:00"));
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15, the session opens
  for (int i = 0; i < 20; ++i) Poll();  // 21:05:15
  ASSERT_EQ(SecondLine(), "0 h 35 min de 1 h (58%)");
  fakes.files.SetDiskCapacity(fakes.files.UsedBytes());
  Disconnect();
  Poll();  // 21:05:30: the disconnect line is owed
  EXPECT_EQ(SecondLine(), "0 h 35 min de 1 h (58%)");
  Poll();
  EXPECT_EQ(SecondLine(), "0 h 35 min de 1 h (58%)");
  fakes.files.SetDiskCapacity(std::nullopt);
  Poll();  // written late
  EXPECT_EQ(SecondLine(), "0 h 35 min de 1 h (58%)");
}

// ---------------------------------------------------------------- the warnings

class WarningsAcrossTheClock : public FakeDisk {};

// The clock set back across the cycle's start and forward again: the cycle
// it comes back to was warned already in this run and is not warned a second
// time. The registry remembers the last cycle warned, December: a restart in
// January may tell January once more, but no value keeps a warning away.
TEST_F(WarningsAcrossTheClock, AClockSetBackAndForwardDoesNotWarnACycleTwiceInARun) {
  fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00") + D("10/12/2003 12:00:00"));
  fakes.files.SetFile(kLog, C("02/01/2004 10:00:00") + D("02/01/2004 12:00:00"));
  TCycleUse use;
  use.Settings = TLimitSettings{1, 1, 80};
  const TDateTime january = kStart, december = EncodeDateTime(2003, 12, 31, 23, 0, 0, 0);
  use.Recount(january);
  EXPECT_EQ(use.WarningDue(use.Seconds(false, 0, 0)), TWarning::Whole);
  use.Recount(december);  // the clock set back an hour past the turn
  EXPECT_EQ(use.WarningDue(use.Seconds(false, 0, 0)), TWarning::Whole);
  EXPECT_EQ(WarnedCycle(TWarning::Whole), 20031201u);
  use.Recount(january);  // and put right
  EXPECT_EQ(use.WarningDue(use.Seconds(false, 0, 0)), TWarning::None);
  use.Recount(december);
  EXPECT_EQ(use.WarningDue(use.Seconds(false, 0, 0)), TWarning::None);
}

// What the registry remembers counts only as the tag of the cycle now: a
// later cycle (the clock was ahead), a day that starts no cycle, no date at
// all would keep the warnings away for good.
TEST_F(WarningsAcrossTheClock, ARememberedCycleCountsOnlyForItself) {
  fakes.files.SetFile(kLog, C("02/01/2004 10:00:00") + D("02/01/2004 10:50:00"));
  struct Case {
    std::uint32_t remembered;
    int startDay;
    bool warned;
  } cases[] = {
      {20040101, 1, false},   // this cycle: told
      {0, 1, true},
      {20031201, 1, true},    // an earlier cycle
      {20040201, 1, true},    // a later one
      {20991201, 1, true},
      {0xFFFFFFFF, 1, true},
      {20040102, 1, true},    // no cycle starts on the 2nd
      {20040100, 1, true},    // no date
      {20041301, 1, true},
      {20031215, 15, false},  // cycles from the 15th: this one
      {20040115, 15, true},   // the next
      {20031201, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.remembered) + " from the " + std::to_string(c.startDay));
    fakes.registry.SetDword(kHkeyCurrentUser, kSettingsKey, "AvisoCiclo", c.remembered);
    TCycleUse use;
    use.Settings = TLimitSettings{1, c.startDay, 80};
    use.Recount(kStart);
    EXPECT_EQ(use.WarningDue(50 * kMinute), c.warned ? TWarning::Share : TWarning::None);
    if (c.warned) {
      EXPECT_EQ(WarnedCycle(TWarning::Share), CycleTag(use.Cycle()));
    }
  }
}

// One poll with the clock 45 days ahead gives February's warning; once the
// clock is put right, January's whole limit is still told when its use gets
// there.
class WarningsInTheTray : public LimitFixture {};

TEST_F(WarningsInTheTray, AClockAheadForAPollDoesNotTakeThisCyclesWarning) {
  Limit(1, 1);
  fakes.files.SetFile(kLog, C("04/01/2004 10:00:00") + D("04/01/2004 10:50:00"));
  // February's use, from a run under the fast clock: the running session
  // adds none there, the log splitting it at the jump.
  fakes.files.SetFile(LogOf("200402"), C("19/02/2004 10:00:00") + D("19/02/2004 10:50:00"));
  CreateMainWindow();
  ASSERT_EQ(backend.Balloons.size(), 1u);  // the share, at start
  Connect();
  Poll();  // 21:00:15, the session opens
  backend.SetDateTime(kStart + 45);
  Poll();
  ASSERT_EQ(backend.Balloons.size(), 2u);
  EXPECT_NE(backend.Balloons[1].Text.find("ciclo de 01/02 a 29/02"), std::string::npos) << backend.Balloons[1].Text;
  backend.SetDateTime(kStart + 30.0 / 86400);
  for (int i = 0; i < 48 && backend.Balloons.size() < 3; ++i) Poll();
  ASSERT_EQ(backend.Balloons.size(), 3u);
  EXPECT_EQ(backend.Balloons[2].Text.rfind("Limite mensal atingido", 0), 0u) << backend.Balloons[2].Text;
  EXPECT_NE(backend.Balloons[2].Text.find("ciclo de 01/01 a 31/01"), std::string::npos) << backend.Balloons[2].Text;
}

// ---------------------------------------------------------------- the export

class ExportTarget : public AppFixture {
 protected:
  void SetUp() override {
    fakes.files.SetFile(kLog, C("05/01/2004 10:00:00") + D("05/01/2004 12:00:00"));
    CreateMainWindow();
    CreateHistory();
  }
  void TearDown() override { FHistorico = nullptr; }
};

// Windows drops a name's trailing dots and blanks, and a short name is the
// same file: these all name the month log itself, and the export must refuse
// them as it refuses its plain name.
TEST_F(ExportTarget, AMonthLogSpelledWithATrailingDotOrBlankIsRefused) {
  FLinkhora->RxSpeedButton7->Click();
  const std::string log = File(kLog);
  const std::string names[] = {
      std::string(kLog) + ".",
      std::string(kLog) + " ",
      std::string(kLog) + ". .",
      "C:\\Linkhora\\" + std::string(kLog) + ".",
      "LINKHO~1.TVX",  // its short name
  };
  fakes.system.SetLongPath("LINKHO~1.TVX", kLog);
  for (const std::string& name : names) {
    SCOPED_TRACE("[" + name + "]");
    backend.MessageBoxes.clear();
    backend.SaveDialogAnswer = [name](TSaveDialog& d) {
      d.FileName = name;
      d.FilterIndex = 1;
      return true;
    };
    FHistorico->Exportar->Click();
    EXPECT_EQ(Boxes().size(), 1u);
    if (!Boxes().empty()) {
      EXPECT_NE(Boxes()[0].find("escolha outro nome"), std::string::npos) << Boxes()[0];
    }
    EXPECT_FALSE(fakes.files.HasFile(name));
    EXPECT_EQ(File(kLog), log);
  }
}

// Every name the program keeps a file under: the temporaries its
// replacements write (the next replacement deletes them; a log's becomes the
// log at start) and the folder's lock, in any case, by any spelling. Names
// that only look alike are exports like any other.
TEST_F(ExportTarget, TheProgramsOwnFilesAreRefusedAsTheLogsAre) {
  FLinkhora->RxSpeedButton7->Click();
  fakes.files.SetFile("Linkhora.lck", "Linkhora:C:/LINKHORA");
  struct Case {
    std::string name;
    bool refused;
  } cases[] = {
      {"Linkhora 200401.tvx.tmp", true},
      {"Linkhora 200605.tvx.tmp", true},  // no May log: it would become one
      {"Linkhora Conectado.tvx.tmp", true},
      {"Linkhora Conectado 2.tvx", true},  // the spare marker
      {"C:\\dados\\sessoes.csv.tmp", true},  // an export's own
      {"Linkhora.lck", true},
      {"LINKHORA.LCK.", true},
      {"Linkhora 2.lck", true},
      {"C:\\Linkhora\\linkhora conectado.TVX.TMP", true},
      {"Linkhora 200401.csv", false},
      {"Linkhora.lck.csv", false},
      {"tmp.csv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.name + "]");
    backend.MessageBoxes.clear();
    const std::string before = File(c.name);
    backend.SaveDialogAnswer = [&c](TSaveDialog& d) {
      d.FileName = c.name;
      d.FilterIndex = 1;
      return true;
    };
    FHistorico->Exportar->Click();
    if (c.refused) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], c.name + " \xE9 um arquivo do Linkhora; escolha outro nome.");
      EXPECT_EQ(File(c.name), before);
    } else {
      EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
      EXPECT_EQ(File(c.name).rfind("In\xED" "cio", 0), 0u);
      fakes.files.RemoveFile(c.name);
    }
  }
  EXPECT_EQ(File("Linkhora.lck"), "Linkhora:C:/LINKHORA");
}

// A read-only file chosen as the target is told as a file that cannot be
// written, and kept, also where a rename would replace it (Wine's
// MoveFileEx).
TEST_F(ExportTarget, AReadOnlyFileIsKeptWhereARenameWouldReplaceIt) {
  FLinkhora->RxSpeedButton7->Click();
  for (bool renameReplaces : {false, true}) {
    SCOPED_TRACE(renameReplaces ? "Wine" : "Windows");
    backend.MessageBoxes.clear();
    fakes.files.RenameOverReadOnly = renameReplaces;
    fakes.files.SetFile("C:\\dados\\sessoes.csv", "antigo\r\n");
    fakes.files.SetReadOnlyFile("C:\\dados\\sessoes.csv");
    backend.SaveDialogAnswer = [](TSaveDialog& d) {
      d.FileName = "C:\\dados\\sessoes.csv";
      return true;
    };
    FHistorico->Exportar->Click();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"N\xE3o foi poss\xEDvel gravar C:\\dados\\sessoes.csv.\nAccess is denied."});
    EXPECT_EQ(File("C:\\dados\\sessoes.csv"), "antigo\r\n");
    EXPECT_FALSE(fakes.files.HasFile("C:\\dados\\sessoes.csv.tmp"));
  }
}

// The export is written beside its name first: a file already under that
// name is the user's (or one an export cut short left) and is not taken.
TEST_F(ExportTarget, AFileWhereTheExportIsWrittenFirstIsKept) {
  FLinkhora->RxSpeedButton7->Click();
  fakes.files.SetFile("C:\\dados\\sessoes.csv.tmp", "meu\r\n");
  backend.SaveDialogAnswer = [](TSaveDialog& d) {
    d.FileName = "C:\\dados\\sessoes.csv";
    return true;
  };
  FHistorico->Exportar->Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"C:\\dados\\sessoes.csv.tmp j\xE1 existe; apague-o ou escolha outro nome."});
  EXPECT_EQ(File("C:\\dados\\sessoes.csv.tmp"), "meu\r\n");
  EXPECT_FALSE(fakes.files.HasFile("C:\\dados\\sessoes.csv"));
}

}  // namespace
