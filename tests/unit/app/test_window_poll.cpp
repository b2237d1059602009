// The main window's poll: what the connection listing tells the log, and
// what the window shows of each change, the status text and the tray,
// whatever the disk does.
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using namespace apptest;

class WindowPoll : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
};

TEST_F(WindowPoll, TheStatusTextAndTheTrayShowEachChangeWhateverTheDisk) {
  Poll();  // 21:00:15, nothing listed
  EXPECT_EQ(FLinkhora->Panel2->Caption(), " Aguarde...");
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Linkhora");

  Connect();
  Poll();  // 21:00:30
  EXPECT_EQ(File(kLog), C("21:00:30"));
  EXPECT_TRUE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Conectado desde 05/01/2004 21:00:30");
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:00:30");

  Poll();  // 21:00:45: heartbeat only
  Disconnect();
  Poll();  // 21:01:00
  EXPECT_EQ(File(kLog), C("21:00:30") + D("21:01:00"));
  EXPECT_FALSE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), "Desconectado em 05/01/2004 21:01:00");
  EXPECT_EQ(FLinkhora->Panel2->Caption(), FLinkhora->RxTrayIcon1->Hint());

  Poll();  // nothing more happens while nothing is listed
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Desconectado em 05/01/2004 21:01:00");
  EXPECT_TRUE(Boxes().empty());

  // The lines owed: the changes show all the same, and the fault in its box.
  fakes.files.LockFile(kLog);
  Connect();
  Poll();  // 21:01:30
  EXPECT_EQ(Boxes(), std::vector<std::string>{"N\xE3o foi poss\xEDvel acessar o arquivo Linkhora 200401.tvx (erro 32).\nThe process "
                                               "cannot access the file because it is being used by another process."});
  EXPECT_TRUE(FLinkhora->Log.SessionOpen());
  EXPECT_TRUE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:01:30");
  Disconnect();
  Poll();  // 21:01:45
  EXPECT_FALSE(FLinkhora->RxTrayIcon1->Animated());
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Desconectado em 05/01/2004 21:01:45");
  fakes.files.LockFile(kLog, false);
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:30") + D("21:01:00") + C("21:01:30") + D("21:01:45"));
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

// Asleep two hours, on a system whose tick count stands still meanwhile:
// told of the sleep, the window's log takes the pause for no clock jump. A
// link gone at the wake is shown gone at the last poll that saw it.
TEST_F(WindowPoll, ASleepTheSystemToldOf) {
  const auto sleepTwoHours = [this] {
    Application->Fire(Application->OnSuspend, static_cast<TObject*>(Application));
    backend.SetDateTime(Now() + 2.0 / 24.0);
  };
  Connect();
  Poll();  // 21:00:15
  Poll();  // 21:00:30
  sleepTwoHours();
  Poll();  // 23:00:45, the link lived through it
  EXPECT_EQ(File(kLog), C("21:00:15"));
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Conectado desde 05/01/2004 21:00:15");
  Poll();  // 23:01:00
  sleepTwoHours();
  Disconnect();
  Poll();  // 01:01:15 on the 6th, the link gone at the wake
  EXPECT_EQ(File(kLog), C("21:00:15") + D("23:01:00"));
  EXPECT_EQ(FLinkhora->Panel2->Caption(), "Desconectado em 05/01/2004 23:01:00");
}

TEST_F(WindowPoll, WhatOpensASession) {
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
    // No session open: the last case's is closed by a poll that lists none.
    rasState.connections.clear();
    rasState.enumError = 0;
    Poll();
    fakes.files.RemoveFile(kLog);
    fakes.files.RemoveFile(kMarker);
    rasState.connections = c.connections;
    rasState.enumError = c.enumError;
    Poll();
    EXPECT_EQ(FLinkhora->Log.SessionOpen(), c.opens);
    EXPECT_EQ(fakes.files.HasFile(kMarker), c.opens);
    const std::string log = File(kLog);
    EXPECT_EQ(log == "<missing>" ? 0 : std::count(log.begin(), log.end(), '\n'), c.opens ? 1 : 0);
  }
}

TEST_F(WindowPoll, AListingErrorWhileOpenClosesAndTheNextSightingReopens) {
  Connect();
  Poll();
  rasState.enumError = 610;
  Poll();
  EXPECT_FALSE(FLinkhora->Log.SessionOpen());
  rasState.enumError = 0;
  Poll();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("21:00:45"));
}

TEST_F(WindowPoll, ABindingFailureEndsThePollWithNothingWritten) {
  fakes.modules.Find("rasapi32.dll")->FailToLoad();
  Connect();
  Poll();
  Poll();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error opening rasapi.dll."}));  // one box for the fault
  EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{});
  EXPECT_FALSE(FLinkhora->Log.SessionOpen());
  fakes.modules.Find("rasapi32.dll")->FailToLoad(false);
  Poll();  // the next poll tries again
  EXPECT_TRUE(FLinkhora->Log.SessionOpen());
}

}  // namespace

// The status line and the tray tip say the same instant as the line the
// poll writes, even when the clock moves on while the poll runs.
namespace {

using apptest::AppFixture;

// A clock that moves on by a second each time it is read.
class TTickingClock final : public IClock {
 public:
  explicit TTickingClock(TDateTime start) : now_(start) {}
  TDateTime Now() override {
    const TDateTime now = now_;
    now_ += 1.0 / 86400;
    return now;
  }

 private:
  TDateTime now_;
};

class StatusText : public AppFixture {};

TEST_F(StatusText, SaysTheInstantTheLogSays) {
  CreateMainWindow();
  TTickingClock clock(kStart);
  IClock* previous = SetClock(&clock);
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connect" : "disconnect");
    if (connected) Connect(); else Disconnect();
    FLinkhora->Timer1Timer(nullptr);
    const std::string log = File("Linkhora 200401.tvx");
    const std::size_t last = log.rfind("\r\n", log.size() - 3);
    const std::string stamp = log.substr(last == std::string::npos ? 0 : last + 2, 19);
    EXPECT_EQ(FLinkhora->Panel2->Caption(), (connected ? "Conectado desde " : "Desconectado em ") + stamp);
    EXPECT_EQ(FLinkhora->RxTrayIcon1->Hint(), FLinkhora->Panel2->Caption());
  }
  SetClock(previous);
}

}  // namespace
