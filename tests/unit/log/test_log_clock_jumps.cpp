// The time that passed between two polls, by the tick count, against what
// the wall clock says. A sleep or a stall with the link gone at the wake
// ends the session at the last poll that saw it; a wall clock that jumped
// closes the session at the poll before the jump and opens one at the poll
// after it, so every pair on file measures time that passed.
#include <gtest/gtest.h>

#include <functional>

#include "LogFixture.h"

namespace {

using namespace apptest;

class ClockJumps : public LogFixture {
 public:
  // Hours pass with no poll: the process stopped, the machine stalled, or
  // asleep with a tick count that goes on (the NT family).
  void Stall(int seconds) { backend.PassTimeTo(Now() + seconds / 86400.0); }
  // Asleep with a tick count that stands still meanwhile, the system having
  // told of the sleep.
  void SleepUntold(int seconds) { backend.SetDateTime(Now() + seconds / 86400.0); }
  void SleepTold(int seconds) {
    Log().MachineSleeps();
    SleepUntold(seconds);
  }
  // The wall clock set by `seconds` (negative: back), no time passing.
  void MoveClock(int seconds) { backend.SetDateTime(Now() + seconds / 86400.0); }
};

// Connected at 21:00:15, seen again at 21:00:30, then the pause; the first
// poll after it is 15 s after its end.
TEST_F(ClockJumps, APauseWithTheLinkGoneEndsTheSessionAtTheLastPollThatSawIt) {
  struct Case {
    const char* name;
    std::function<void(ClockJumps&)> pause;
    bool seenAfter;
    std::string log;
  } cases[] = {
      {"stopped two hours, link gone", [](ClockJumps& t) { t.Stall(7200); }, false, C("21:00:15") + D("21:00:30")},
      {"asleep two hours, told, ticks stood still, link gone", [](ClockJumps& t) { t.SleepTold(7200); }, false,
       C("21:00:15") + D("21:00:30")},
      {"asleep, untold, ticks stood still, link gone", [](ClockJumps& t) { t.SleepUntold(7200); }, false,
       C("21:00:15") + D("21:00:30")},
      {"a minute's stall, link gone", [](ClockJumps& t) { t.Stall(60); }, false, C("21:00:15") + D("21:00:30")},
      // A poll a little late is no pause: the link went some time before it.
      {"a poll 20 s late, link gone", [](ClockJumps& t) { t.Stall(20); }, false, C("21:00:15") + D("21:01:05")},
      // The link lived through it: one session, closed when it goes.
      {"stopped two hours, link up", [](ClockJumps& t) { t.Stall(7200); }, true, C("21:00:15") + D("23:01:00")},
      {"asleep, told, ticks stood still, link up", [](ClockJumps& t) { t.SleepTold(7200); }, true,
       C("21:00:15") + D("23:01:00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    Polls(2, true);  // 21:00:15, 21:00:30
    c.pause(*this);
    EXPECT_EQ(Poll(c.seenAfter), "");
    if (c.seenAfter) Poll(false);
    EXPECT_EQ(File(kLog), c.log);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    TDateTime start = 0, end = 0;
    ASSERT_TRUE(Log().LastClosedSession(start, end));
    EXPECT_EQ(TimeStamp(end), c.log.substr(33, 19));
    Exit();
    EXPECT_EQ(File(kLog), c.log);
  }
}

// The wall clock moved while a session runs.
TEST_F(ClockJumps, AClockThatJumpedSplitsTheSessionSoEachPairMeasuresTimeThatPassed) {
  struct Case {
    const char* name;
    int moved;
    bool seenAfter;
    std::string log;
  } cases[] = {
      {"an hour forward", 3600, true, C("21:00:15") + D("21:00:30") + C("22:00:45") + D("22:01:00")},
      {"the end of summer time: an hour back", -3600, true,
       C("21:00:15") + D("21:00:30") + C("20:00:45") + D("20:01:00")},
      {"ten minutes back, the link gone at the same poll", -600, false, C("21:00:15") + D("21:00:30")},
      // A time sync's seconds: one session.
      {"a sync 20 s forward", 20, true, C("21:00:15") + D("21:01:20")},
      {"a sync 30 s back", -30, true, C("21:00:15") + D("21:00:30")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    Polls(2, true);  // 21:00:15, 21:00:30
    MoveClock(c.moved);
    EXPECT_EQ(Poll(c.seenAfter), "");
    if (c.seenAfter) Poll(false);
    EXPECT_EQ(File(kLog), c.log);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
  }
}

// The wall clock moved in steps, each under the limit, while a session
// runs: the pair's whole span is held against the time that passed. After
// 21:00:15 and 21:00:30, `before` runs ahead of each of `polls` polls that
// see the link, and one more finds it gone. `log` is how the file starts.
TEST_F(ClockJumps, AClockMovedInStepsSplitsOnceItsDriftPassesTheLimit) {
  struct Case {
    const char* name;
    int polls;
    std::function<void(ClockJumps&, int)> before;
    int pairs;
    std::string log;
  } cases[] = {
      // Each pair is out by less than the limit, not the sum of the steps.
      {"forward 55 s at each of four polls", 4, [](ClockJumps& t, int) { t.MoveClock(55); }, 3,
       C("21:00:15") + D("21:01:40") + C("21:02:50") + D("21:04:00") + C("21:05:10") + D("21:05:25")},
      // One that would end before it begins is one of no time.
      {"back 55 s at each of four polls", 4, [](ClockJumps& t, int) { t.MoveClock(-55); }, 3,
       C("21:00:15") + D("21:00:15") + C("20:59:10") + D("20:59:10") + C("20:57:50") + D("20:58:05")},
      {"a single step 59 s back", 1, [](ClockJumps& t, int) { t.MoveClock(-59); }, 1, C("21:00:15") + D("21:00:15")},
      // Syncs that come and go cancel out: an hour of them is one session.
      {"2 s forward and back by turns for an hour", 240,
       [](ClockJumps& t, int i) { t.MoveClock(i % 2 ? -2 : 2); }, 1, C("21:00:15") + D("22:00:45")},
      // 2 s every 15 s is a clock running far off, no sync: 60 s in 30 polls,
      // and each 31st poll opens a new pair.
      {"2 s forward at every poll for an hour", 240, [](ClockJumps& t, int) { t.MoveClock(2); }, 8,
       C("21:00:15") + D("21:09:00") + C("21:09:17")},
      // A sync a day: the days between are stalls the link lived through,
      // which add no drift. A week stays whole; three weeks split once.
      {"a week of a 3 s sync each day", 7,
       [](ClockJumps& t, int) {
         t.Stall(86400);
         t.MoveClock(3);
       },
       1, C("21:00:15")},
      {"three weeks of a 3 s sync each day", 21,
       [](ClockJumps& t, int) {
         t.Stall(86400);
         t.MoveClock(3);
       },
       2, C("21:00:15")},
      // A sleep the system told of moves the wall clock alone: no drift.
      {"asleep two hours, told, then 55 s forward", 2,
       [](ClockJumps& t, int i) { i == 0 ? t.SleepTold(7200) : t.MoveClock(55); }, 1,
       C("21:00:15") + D("23:02:10")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    Polls(2, true);  // 21:00:15, 21:00:30
    for (int i = 0; i < c.polls; ++i) {
      c.before(*this, i);
      EXPECT_EQ(Poll(true), "");
    }
    Poll(false);
    const std::string log = File(kLog);
    EXPECT_EQ(log.substr(0, c.log.size()), c.log);
    std::size_t connects = 0;
    for (std::size_t at = log.find(kConnectSuffix); at != std::string::npos; at = log.find(kConnectSuffix, at + 1))
      ++connects;
    EXPECT_EQ(connects, static_cast<std::size_t>(c.pairs));
    EXPECT_EQ(log.size(), c.pairs * (C("21:00:15").size() + D("21:00:15").size()));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
  }
}

// The session opened after a jump is the marker's: a crash then closes it,
// and only it, at its heartbeat.
TEST_F(ClockJumps, AfterAJumpTheNewSessionIsTheOneAStartCloses) {
  Start();
  Polls(2, true);  // 21:00:15, 21:00:30
  MoveClock(3600);
  Polls(2, true);  // 22:00:45, 22:01:00
  EXPECT_EQ(File(kMarker), M("22:01:00") + "\r\n" + M("22:00:45") + "\r\n");
  Kill();
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("22:00:45") + D("22:01:00"));
}

// The log held through the jump: both of its lines are owed, the marker
// carries them, and a crash then loses none and doubles none. Lines read
// back from a marker go in the order they were written, whatever their
// stamps, each close after its own connect line.
TEST_F(ClockJumps, LinesOwedAcrossAJumpSurviveACrash) {
  Start();
  Polls(2, true);  // 21:00:15, 21:00:30
  fakes.files.LockFile(kLog);
  MoveClock(-600);
  Poll(true);  // 20:50:45
  Poll(true);  // 20:51:00
  EXPECT_EQ(File(kMarker), M("20:51:00") + "\r\n" + M("20:50:45") + "\r\n" + D("21:00:30") + C("20:50:45"));
  Kill();
  fakes.files.LockFile(kLog, false);
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("20:50:45") + D("20:51:00"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// The log held from the connect line on; a minute into the session the clock
// goes back further than a jump, the session is split, both lines owed and
// carried by the marker; two polls later the program dies or is closed with
// the log still held. The next start, the log free and the link gone, writes
// the lines in the order they were written, every pair whole.
TEST_F(ClockJumps, LinesOwedAcrossAJumpBackGoInTheOrderTheyWereWritten) {
  struct Case {
    const char* name;
    int back;
    std::string marker, log;
  } cases[] = {
      // Back less than the session's length: the new connect line reads
      // earlier than the old close.
      {"70 s back", -70, M("21:00:50") + "\r\n" + M("21:00:20") + "\r\n" + D("21:01:15") + C("21:00:20"),
       C("21:00:15") + D("21:01:15") + C("21:00:20") + D("21:00:50")},
      // Back to the very stamp of the first connect line.
      {"75 s back", -75, M("21:00:45") + "\r\n" + M("21:00:15") + "\r\n" + D("21:01:15") + C("21:00:15"),
       C("21:00:15") + D("21:01:15") + C("21:00:15") + D("21:00:45")},
      {"an hour back", -3600, M("20:02:00") + "\r\n" + M("20:01:30") + "\r\n" + D("21:01:15") + C("20:01:30"),
       C("21:00:15") + D("21:01:15") + C("20:01:30") + D("20:02:00")},
  };
  for (const Case& c : cases)
    for (const bool killed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (killed ? ", killed" : ", closed"));
      Fresh();
      Start();
      Poll(true);  // 21:00:15: the connect line on file
      fakes.files.LockFile(kLog);
      Polls(4, true);  // to 21:01:15
      MoveClock(c.back);
      Polls(3, true);  // the new session and two heartbeats
      EXPECT_EQ(File(kMarker), c.marker);
      if (killed) Kill(); else Exit();
      EXPECT_EQ(File(kMarker), c.marker);
      fakes.files.LockFile(kLog, false);
      EXPECT_EQ(Start(), "");
      EXPECT_EQ(File(kLog), c.log);
      EXPECT_FALSE(fakes.files.HasFile(kMarker));
      EXPECT_NEAR(MonthTotalMinutes(MonthOf(kStart)), 1.5, 0.001);
      // A second start adds nothing.
      Kill();
      EXPECT_EQ(Start(), "");
      EXPECT_EQ(File(kLog), c.log);
      Exit();
    }
}

// The tick count wraps to 0 after 49.7 days: a session across the wrap is
// one, and a pause across it still reads as the time it took.
TEST_F(ClockJumps, TheTickCountsWrapIsNoJump) {
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "a two-hour stall across the wrap" : "polls across the wrap");
    Fresh();
    backend.SetTickCount(0xFFFFFFFFu - 20000);
    Start();
    Polls(2, true);  // 21:00:15, 21:00:30: the wrap comes between
    if (pause) {
      Stall(7200);
      Poll(false);
      EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30"));
    } else {
      Polls(2, true);
      Poll(false);
      EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:15"));
    }
  }
}

}  // namespace
