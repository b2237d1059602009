// A clock set back (a time sync, a user correcting a fast clock, the end of
// summer time): stamps later in the log may read earlier. A close belongs
// after its own connect line whatever the stamps say, and a heartbeat earlier
// than its connect line is a clock that moved, not a damaged marker.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;

const std::string kFeb = LogOf("200402");

class ClockSetBack : public LogFixture {
 protected:
  // The clock moved by `seconds` (negative: back), the timers keeping their
  // schedule.
  void MoveClock(int seconds) { backend.SetDateTime(Now() + seconds / 86400.0); }
};

// The running program sees its clock go back right after the connect line,
// heartbeats come, and it dies; the next start closes the session at its
// last heartbeat, with no box. Ten minutes back is a jump the running
// program sees: it closed the session at the poll before it and opened
// another. Under a minute is a sync it lets pass: the heartbeat then reads
// earlier than the connect line, and the close is stamped as that line.
TEST_F(ClockSetBack, ASessionKilledAfterTheClockWentBackIsClosedAtItsLastHeartbeat) {
  struct Case {
    const char* name;
    int back, polls;
    std::string marker, log;
  } cases[] = {
      {"ten minutes back", -600, 4, M("20:51:15") + "\r\n" + M("20:50:30") + "\r\n",
       C("21:00:15") + D("21:00:15") + C("20:50:30") + D("20:51:15")},
      {"55 seconds back", -55, 1, M("20:59:35") + "\r\n" + M("21:00:15") + "\r\n", C("21:00:15") + D("21:00:15")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    EXPECT_EQ(Poll(true), "");  // 21:00:15: connect line
    MoveClock(c.back);
    Polls(c.polls, true);
    EXPECT_EQ(File(kMarker), c.marker);
    Kill();
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kLog), c.log);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    // Said nothing, and a second start adds nothing.
    Kill();
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kLog), c.log);
  }
}

// The clock goes back by less than a jump, in a session shorter than that,
// and the link goes: the disconnect line is stamped as its connect line, a
// session of no time, and the status says the same stamp. A longer session
// ends where the clock says.
TEST_F(ClockSetBack, ASessionShorterThanTheClocksMoveBackEndsAtItsOwnConnectStamp) {
  struct Case {
    const char* name;
    TDateTime start;
    int before;  // polls that see the link after its connect line, before the move
    int back;
    int beats;   // polls that see it after the move
    bool sleep;  // then a sleep the system told of, the link gone at the wake
    std::string logName, log;
    std::string end;  // the stamp the status shows
  } cases[] = {
      {"back 50 s, the link gone", kStart, 0, -50, 0, false, kLog, C("21:00:15") + D("21:00:15"),
       "05/01/2004 21:00:15"},
      {"back 50 s, a heartbeat, asleep, the link gone", kStart, 0, -50, 1, true, kLog, C("21:00:15") + D("21:00:15"),
       "05/01/2004 21:00:15"},
      // Back over the turn of the month: the close stays in its connect line's log.
      {"back 40 s into last month", EncodeDateTime(2004, 2, 1, 0, 0, 0), 0, -40, 0, false, kFeb,
       C("01/02/2004 00:00:15") + D("01/02/2004 00:00:15"), "01/02/2004 00:00:15"},
      {"back 50 s after 45 s online", kStart, 3, -50, 0, false, kLog, C("21:00:15") + D("21:00:25"),
       "05/01/2004 21:00:25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    backend.SetDateTime(c.start);
    Start();
    EXPECT_EQ(Poll(true), "");  // the connect line
    Polls(c.before, true);
    MoveClock(c.back);
    Polls(c.beats, true);
    if (c.sleep) {
      Log().MachineSleeps();
      backend.SetDateTime(Now() + 2.0 / 24);
    }
    backend.AdvanceTime(15000);
    TStepErrors errors;
    const TConnectionLog::TPollResult poll = Log().Poll([] {}, errors);
    EXPECT_FALSE(errors.Failed());
    EXPECT_EQ(poll.Change, TConnectionLog::TChange::Closed);
    EXPECT_EQ(TimeStamp(poll.At), c.end);
    TDateTime start = 0, end = 0;
    ASSERT_TRUE(Log().LastClosedSession(start, end));
    EXPECT_EQ(TimeStamp(end), c.end);
    EXPECT_EQ(File(c.logName), c.log);
    if (c.logName != kLog) {
      EXPECT_FALSE(fakes.files.HasFile(kLog)) << File(kLog);
    }
    Exit();
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    EXPECT_EQ(File(c.logName), c.log);
  }
}

// A marker whose heartbeat reads earlier than its connect line: the close
// goes right after the connect line, in the connect line's log, stamped as
// it (no pair on file ends before it begins).
TEST_F(ClockSetBack, AHeartbeatBeforeItsConnectLineClosesTheSessionAfterIt) {
  struct Case {
    const char* name;
    TDateTime now;
    std::string marker;
    std::string logName;
    std::string before, after;
  } cases[] = {
      {"ten minutes back", kStart, M("19:50:00") + "\r\n" + M("20:00:00") + "\r\n", kLog,
       C("19:00:00") + D("19:30:00") + C("20:00:00"), C("19:00:00") + D("19:30:00") + C("20:00:00") + D("20:00:00")},
      // Summer time ends at 03:00, the clock reading 02:00 again.
      {"the end of summer time", EncodeDateTime(2026, 10, 25, 3, 10, 0),
       "25/10/2026 02:00:42 - 202610\r\n25/10/2026 02:59:42 - 202610\r\n", LogOf("202610"),
       C("25/10/2026 02:59:42"), C("25/10/2026 02:59:42") + D("25/10/2026 02:59:42")},
      // Its connect line still owed at the crash: both go on file, in order.
      {"the connect line owed", kStart, M("19:50:00") + "\r\n" + M("20:00:00") + "\r\n", kLog, C("19:00:00"),
       C("19:00:00") + C("20:00:00") + D("20:00:00")},
      // Back across the turn of the month: the close stays with its connect
      // line, in February's log.
      {"back into last month", EncodeDateTime(2004, 2, 1, 0, 30, 0),
       "31/01/2004 23:58:00 - 200401\r\n01/02/2004 00:05:00 - 200402\r\n", kFeb, C("01/02/2004 00:05:00"),
       C("01/02/2004 00:05:00") + D("01/02/2004 00:05:00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    backend.SetDateTime(c.now);
    fakes.files.SetFile(kMarker, c.marker);
    fakes.files.SetFile(c.logName, c.before);
    fakes.files.SetFile(LogOf("200312"), C("31/12/2003 10:00:00") + D("31/12/2003 11:00:00"));
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(c.logName), c.after);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    EXPECT_EQ(File(LogOf("200312")), C("31/12/2003 10:00:00") + D("31/12/2003 11:00:00"));
    if (c.logName != kLog) {
      EXPECT_FALSE(fakes.files.HasFile(kLog)) << File(kLog);
    }
    Kill();
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(c.logName), c.after);
  }
}

// A crashed session's marker held by another program at start; the clock is
// set back before this run's session, whose lines go on file while it is
// held. Once it is read, the crashed session's close goes after its own
// connect line, before the later session, though that one's stamps read
// earlier than the heartbeat.
TEST_F(ClockSetBack, AHeldMarkersCloseGoesAfterItsConnectLineWhateverTheLaterStamps) {
  struct Case {
    const char* name;
    TDateTime start;  // the clock at the start, set back from the crashed session's heartbeat
    std::string marker;
    std::string logName;  // where the later session's lines go
    std::string before;   // the logs as the crash left them, by name
    std::string beforeName;
    std::string after;
  } cases[] = {
      {"in the same month's log", kStart - 1.0 / 24, M("20:30:15") + "\r\n" + M("20:00:00") + "\r\n", kLog,
       C("20:00:00"), kLog, C("20:00:00") + D("20:30:15") + C("20:00:30") + D("20:01:15")},
      // The crashed session ran over the turn of the month; the close goes
      // first in February's log, before the later session's lines.
      {"in the next month's log", EncodeDateTime(2004, 2, 1, 0, 0, 0),
       "01/02/2004 00:10:00 - 200402\r\n31/01/2004 23:50:00 - 200401\r\n", kFeb, C("31/01/2004 23:50:00"),
       LogOf("200401"), D("01/02/2004 00:10:00") + C("01/02/2004 00:00:30") + D("01/02/2004 00:01:15")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    backend.SetDateTime(c.start);
    fakes.files.SetFile(c.beforeName, c.before);
    fakes.files.SetFile(kMarker, c.marker);
    fakes.files.LockFile(kMarker);
    EXPECT_NE(Start(), "");
    Poll(false);     // +15 s
    Polls(3, true);  // +30 s: connect
    Poll(false);     // +75 s: disconnect
    Polls(8, false);  // the later lines go on file all the same
    fakes.files.LockFile(kMarker, false);
    EXPECT_EQ(Poll(false), "");
    EXPECT_EQ(File(c.logName), c.after);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    if (c.logName != c.beforeName) {
      EXPECT_EQ(File(c.beforeName), c.before);
    }
    Exit();
  }
}

}  // namespace
