// The countdown to the hang-up at the limit: told first, 60 s later the
// hang-up, kept for the cycle on the user's word, never twice in a cycle
// unless the user connects again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/LimitStop.h"

namespace {

using TAction = TLimitStop::TAction;

// One step: seconds since the first, and what the poll sees.
struct Step {
  int second;
  bool reached;
  bool listed;
  TAction want;
  std::uint32_t cycle = 20040101;
  bool enabled = true;
};

void Walk(const std::vector<Step>& steps, std::uint32_t firstTick = 5000) {
  TLimitStop stop;
  for (const Step& s : steps) {
    SCOPED_TRACE("second " + std::to_string(s.second));
    TLimitStop::TPoll poll;
    poll.Enabled = s.enabled;
    poll.Reached = s.reached;
    if (s.listed) poll.Listed = {1};
    poll.Cycle = s.cycle;
    poll.Tick = firstTick + static_cast<std::uint32_t>(s.second) * 1000u;
    EXPECT_EQ(stop.Poll(poll), s.want);
  }
}

TEST(LimitStop, ToldFirstThenHungUpSixtySecondsLaterOnce) {
  Walk({{0, false, true, TAction::None},
        {15, true, true, TAction::Announce},
        {30, true, true, TAction::None},
        {60, true, true, TAction::None},
        {75, true, true, TAction::HangUp},
        // The hang-up did not take: never a second one.
        {90, true, true, TAction::None},
        {900, true, true, TAction::None}});
}

TEST(LimitStop, ACycleAlreadyPastItsLimitAtTheStartIsToldFirst) {
  Walk({{0, true, true, TAction::Announce}, {45, true, true, TAction::None}, {60, true, true, TAction::HangUp}});
}

TEST(LimitStop, ConnectingAgainPastTheLimitIsToldAndHungUpAgain) {
  Walk({{0, true, true, TAction::Announce},
        {60, true, true, TAction::HangUp},
        {75, true, false, TAction::None},
        {90, true, false, TAction::None},
        {105, true, true, TAction::Announce},
        {165, true, true, TAction::HangUp}});
}

TEST(LimitStop, TheCountdownEndsWhereThereIsNothingToClose) {
  struct Case {
    const char* what;
    Step end;  // a step at 30 s that ends the countdown
  } cases[] = {
      {"the connection went by itself", {30, true, false, TAction::None}},
      {"the allowance grew", {30, false, true, TAction::None}},
      {"the option was turned off", {30, true, true, TAction::None, 20040101, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk({{0, true, true, TAction::Announce}, c.end, {60, false, false, TAction::None},
          {75, true, true, TAction::Announce}, {135, true, true, TAction::HangUp}});
  }
}

TEST(LimitStop, KeptForTheCycleAndNotTheNext) {
  TLimitStop stop;
  TLimitStop::TPoll poll{true, true, 20040101, {1}, 0};
  EXPECT_EQ(stop.Poll(poll), TAction::Announce);
  stop.Keep(20040101);
  for (std::uint32_t tick : {60000u, 120000u, 600000u}) {
    poll.Tick = tick;
    EXPECT_EQ(stop.Poll(poll), TAction::None);
  }
  poll.Cycle = 20040201;
  poll.Tick = 700000;
  EXPECT_EQ(stop.Poll(poll), TAction::Announce);
}

TEST(LimitStop, TheCountdownReadsRightAcrossTheTickCountsWrap) {
  Walk({{0, true, true, TAction::Announce}, {45, true, true, TAction::None}, {60, true, true, TAction::HangUp}},
       0xFFFFFFFFu - 20000u);
}

TEST(LimitStop, ANewCycleForgetsTheHangUp) {
  Walk({{0, true, true, TAction::Announce},
        {60, true, true, TAction::HangUp},
        {75, true, true, TAction::None},
        {90, false, true, TAction::None, 20040201},
        {105, true, true, TAction::Announce, 20040201}});
}

// By handle: one the hang-up did not close stays, another comes beside it
// before any poll saw none.
TEST(LimitStop, AConnectionMadeBesideOneTheHangUpDidNotCloseIsHungUpAlone) {
  TLimitStop stop;
  TLimitStop::TPoll poll{true, true, 20040101, {7}, 0};
  EXPECT_EQ(stop.Poll(poll), TAction::Announce);
  poll.Tick = 60000;
  EXPECT_EQ(stop.Poll(poll), TAction::HangUp);
  EXPECT_EQ(stop.ToHangUp(), std::vector<std::int32_t>{7});
  poll.Tick = 75000;
  EXPECT_EQ(stop.Poll(poll), TAction::None);
  poll.Listed = {7, 9};
  poll.Tick = 90000;
  EXPECT_EQ(stop.Poll(poll), TAction::Announce);
  poll.Tick = 150000;
  EXPECT_EQ(stop.Poll(poll), TAction::HangUp);
  EXPECT_EQ(stop.ToHangUp(), std::vector<std::int32_t>{9});
  poll.Tick = 600000;
  EXPECT_EQ(stop.Poll(poll), TAction::None);
}

TEST(LimitStop, WhichConnectionsCount) {
  EXPECT_TRUE(ConnectionCounts("", "A"));
  EXPECT_TRUE(ConnectionCounts("", ""));
  EXPECT_TRUE(ConnectionCounts("A", "A"));
  EXPECT_FALSE(ConnectionCounts("A", "B"));
  EXPECT_FALSE(ConnectionCounts("A", ""));
  EXPECT_TRUE(SessionCounts("", {}));
  EXPECT_TRUE(SessionCounts("A", {"B", "A"}));
  EXPECT_FALSE(SessionCounts("A", {"B"}));
  EXPECT_FALSE(SessionCounts("A", {}));
}

}  // namespace
