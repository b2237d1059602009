// Sequences that broke the connection log, its recovery and the month-log
// reader; each case is one fault found by trying.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/HistoricoU.h"
#include "app/MonthLog.h"

namespace {

using apptest::AppFixture;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";

std::string C(const char* time) { return std::string("05/01/2004 ") + time + " - Conectado\r\n"; }
std::string D(const char* time) { return std::string("05/01/2004 ") + time + " - Desconectado\r\n"; }

class Hostile : public AppFixture {
 protected:
  void Restart() {
    Exit();
    CreateMainWindow();
  }
};

// A write that stops after the line's CR (its LF not written): the retry
// does not see the line as on file and writes it a second time.
TEST_F(Hostile, WriteBrokenBetweenCrAndLfWritesTheLineTwice) {
  CreateMainWindow();
  fakes.files.BreakNextWrite(32, 112, 1, kLog);  // 31 bytes of line, then CR
  Connect();
  Poll();  // 21:00:15: "...Conectado\r" on file, the line owed
  Poll();
  Disconnect();
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:45"));
}

// The log held while the link drops and comes back: the second session's
// heartbeat replaces the marker, so when the program ends (or dies) with
// the first disconnect line still owed, the next start never writes it.
TEST_F(Hostile, OwedDisconnectLostWhenTheNextSessionTakesTheMarker) {
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15 C on file
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();  // 21:00:30 D owed
  Connect();
  Poll();  // 21:00:45 C owed behind it
  Restart();  // the last try at close fails too: the log is still held
  fakes.files.LockFile(kLog, false);
  Restart();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("21:00:45") + D("21:00:45"));
}

// The marker's second line is trusted as far as its length, " - " and six
// digits: whatever stands in its stamp or month key is written out.
TEST_F(Hostile, RecoveryWritesWhatAGarbledSecondMarkerLineSays) {
  struct Case {
    const char* name;
    std::string startLine;
  } cases[] = {
      // an unreadable stamp becomes a connect line every later totals run raises on
      {"garbage in the stamp", "xx/01/2004 21:00:00 - 200401"},
      // a month key that is not the stamp's month puts a January line in a 1999 log
      {"the key of another month than the stamp's", "05/01/2004 21:00:00 - 199912"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00"));
    fakes.files.SetFile(kMarker, "05/01/2004 21:07:33 - 200401\r\n" + c.startLine + "\r\n");
    CreateMainWindow();
    // As a marker of one line: the log ends with a disconnect line, nothing to close.
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:00"));
    EXPECT_EQ(File("Linkhora 199912.tvx"), "<missing>");
    EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

// A NUL byte inside a connect line's stamp: the reader cuts the stamp at it
// ("05/01/2004" reads as midnight) where the full conversion of the 19
// characters raises, so a session of 21 h 30 is counted instead of an error.
TEST_F(Hostile, NulInAConnectStampIsReadAsAShorterStamp) {
  const std::string stamp("05/01/2004\0" "21:00:00", 19);
  TDateTime ignored;
  ASSERT_FALSE(TryStrToDateTime(stamp, ignored));
  fakes.files.SetFile(kLog, stamp + " - Conectado\r\n" + D("21:30:00"));
  EXPECT_THROW(MonthTotalMinutes(kLog, TMonth{2004, 1}), EConvertError);
  const TMonthLog lenient = TMonthLog::Read(kLog, TMonth{2004, 1});
  EXPECT_TRUE(lenient.Sessions().empty());
  EXPECT_EQ(lenient.Minutes(), 0.0);
}

}  // namespace

namespace {

using apptest::AppFixture;

class HostileRecovery : public AppFixture {};

// The log held by another program when the program starts after a crash:
// the recovery fails (one box, the marker kept), but the next session's
// first heartbeat replaces the marker, and the crashed session is never
// closed once the log is free.
TEST_F(HostileRecovery, ALogHeldAtStartLosesTheCrashedSessionsEnd) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, "05/01/2004 20:10:00 - 200401\r\n05/01/2004 20:00:00 - 200401\r\n");
  fakes.files.LockFile(kLog);
  CreateMainWindow();
  ASSERT_EQ(Boxes().size(), 1u);
  Connect();
  Poll();  // 21:00:15
  fakes.files.LockFile(kLog, false);
  Poll();
  Disconnect();
  Poll();  // 21:00:45
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
}

// A marker whose first line's stamp does not read: the recovery writes it
// as the closing line, and from then on every totals run raises.
TEST_F(HostileRecovery, AnUnreadableHeartbeatStampIsWrittenAsTheClosingLine) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, "xx/01/2004 20:10:00 - 200401\r\n05/01/2004 20:00:00 - 200401\r\n");
  CreateMainWindow();
  EXPECT_EQ(File(kLog).find("xx/"), std::string::npos) << File(kLog);
  EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
}

}  // namespace

namespace {

using apptest::AppFixture;

class HostileBoxes : public AppFixture {};

// The disconnect line owed while the log is held: the boxes are computed at
// the poll that saw the drop (the log unreadable then) and never again once
// the owed line is written, so "Mês Atual" leaves the session out until
// something else happens.
TEST_F(HostileBoxes, TheBoxMissesASessionWhoseDisconnectLineWasOwed) {
  fakes.files.SetFile(kLog, C("10:00:00") + D("10:30:00"));
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  for (int i = 0; i < 40; ++i) Poll();
  fakes.files.LockFile(kLog);
  Disconnect();
  Poll();  // 21:10:30, the line owed
  fakes.files.LockFile(kLog, false);
  Poll();  // the line goes out
  ASSERT_EQ(File(kLog), C("10:00:00") + D("10:30:00") + C("21:00:15") + D("21:10:30"));
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s): 40");
}

}  // namespace


namespace {

using apptest::AppFixture;

class HostileHistory : public AppFixture {
 protected:
  void TearDown() override { FHistorico = nullptr; }
};

// A session still running after the turn of the month: its connect line is
// in last month's log, and the history calls the running session "sem fim"
// (as if unclosed) because only the current month's log is looked at.
TEST_F(HostileHistory, TheRunningSessionAcrossTheTurnIsNotShownAsRunning) {
  CreateMainWindow();
  app->CreateForm(&FHistorico);
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 0, 0));
  Connect();
  Poll();  // 23:00:15, connect line in January's log
  backend.SetDateTime(EncodeDateTime(2004, 2, 1, 0, 59, 45));
  Poll();  // 01:00:00 on 1 February, still connected
  FLinkhora->RxSpeedButton7->Click();
  ASSERT_FALSE(FHistorico->ListView1->Items().empty());
  for (int row = 0; row < static_cast<int>(FHistorico->ListView1->Items().size()); ++row)
    if (FHistorico->ListView1->Items()[static_cast<std::size_t>(row)][0] == "01/2004") {
      FHistorico->ListView1->SetItemIndex(row);
      FHistorico->ListView1SelectItem(nullptr);
    }
  ASSERT_EQ(FHistorico->Label2->Caption(), "Sess\xF5" "es de 01/2004:");
  ASSERT_FALSE(FHistorico->ListView2->Items().empty());
  EXPECT_EQ(FHistorico->ListView2->Items().back()[1], "em andamento");
}

}  // namespace

namespace {

using apptest::AppFixture;
using winapi::fakes::FileOp;

class HostileTurn : public AppFixture {};

// A session whose last heartbeat falls in January and whose drop is seen at
// the first poll of February: the disconnect line goes to February's log,
// but the marker's month key still says January. When the program dies
// before the marker is gone (here the flush of the written line fails, so
// the line is still owed and the marker kept), the next start finds
// January's log ending with the connect line and closes the session there
// a second time.
TEST_F(HostileTurn, ADropSeenInTheNewMonthIsClosedTwiceAfterACrash) {
  const char* const kJan = "Linkhora 200401.tvx";
  const char* const kFeb = "Linkhora 200402.tvx";
  CreateMainWindow();
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 59, 40));
  Connect();
  Poll();  // 23:59:55, connect line in January's log
  fakes.files.FailNext(FileOp::Flush, 29, 1, kFeb);
  Disconnect();
  Poll();  // 00:00:10 on 1 February: the line is in February's log, its flush fails
  ASSERT_EQ(File(kFeb), "01/02/2004 00:00:10 - Desconectado\r\n");
  Kill();
  CreateMainWindow();
  EXPECT_EQ(File(kJan), "31/01/2004 23:59:55 - Conectado\r\n");
  EXPECT_EQ(File(kFeb), "01/02/2004 00:00:10 - Desconectado\r\n");
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

}  // namespace

namespace {

using apptest::AppFixture;

class HostileScale : public AppFixture {};

// Each edge is scaled apart from the width (MulDiv of Left, MulDiv of
// Width), so at 144 DPI controls that touch at 96 overlap by a pixel:
// "Esconder" (127, 125 wide) ends at 191 + 188 = 379, "Arquivo" starts at
// 378. Scaling the right edge (MulDiv(Left + Width) - new Left) keeps them
// touching. At 120 "6|7" overlap the same way.
TEST_F(HostileScale, ControlsThatTouchAt96StillTouch) {
  for (int dpi : {120, 144}) {
    SCOPED_TRACE(dpi);
    backend.ScreenDpi = dpi;
    CreateMainWindow();
    // Pairs side by side at 96: 1|2|3, 8|4|5, 6|7.
    const std::pair<const char*, const char*> pairs[] = {
        {"RxSpeedButton1", "RxSpeedButton2"}, {"RxSpeedButton2", "RxSpeedButton3"},
        {"RxSpeedButton8", "RxSpeedButton4"}, {"RxSpeedButton4", "RxSpeedButton5"},
        {"RxSpeedButton6", "RxSpeedButton7"}};
    for (const auto& [a, b] : pairs) {
      auto* left = dynamic_cast<TControl*>(FLinkhora->FindComponent(a));
      auto* right = dynamic_cast<TControl*>(FLinkhora->FindComponent(b));
      ASSERT_TRUE(left != nullptr && right != nullptr);
      EXPECT_EQ(left->Left() + left->Width(), right->Left()) << a << " | " << b;
    }
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

}  // namespace
