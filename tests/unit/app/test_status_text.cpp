// The status line and the tray tip say the same instant as the line the
// poll writes, even when the clock moves on while the poll runs.
#include <gtest/gtest.h>

#include "AppFixture.h"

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
