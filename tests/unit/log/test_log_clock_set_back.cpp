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
// earlier than the connect line.
TEST_F(ClockSetBack, ASessionKilledAfterTheClockWentBackIsClosedAtItsLastHeartbeat) {
  struct Case {
    const char* name;
    int back, polls;
    std::string marker, log;
  } cases[] = {
      {"ten minutes back", -600, 4, M("20:51:15") + "\r\n" + M("20:50:30") + "\r\n",
       C("21:00:15") + D("21:00:15") + C("20:50:30") + D("20:51:15")},
      {"55 seconds back", -55, 1, M("20:59:35") + "\r\n" + M("21:00:15") + "\r\n", C("21:00:15") + D("20:59:35")},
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

// A marker whose heartbeat reads earlier than its connect line: the close
// goes right after the connect line, in the connect line's log.
TEST_F(ClockSetBack, AHeartbeatBeforeItsConnectLineClosesTheSessionAfterIt) {
  struct Case {
    const char* name;
    TDateTime now;
    std::string marker;
    std::string logName;
    std::string before, after;
  } cases[] = {
      {"ten minutes back", kStart, M("19:50:00") + "\r\n" + M("20:00:00") + "\r\n", kLog,
       C("19:00:00") + D("19:30:00") + C("20:00:00"), C("19:00:00") + D("19:30:00") + C("20:00:00") + D("19:50:00")},
      // Summer time ends at 03:00, the clock reading 02:00 again.
      {"the end of summer time", EncodeDateTime(2026, 10, 25, 3, 10, 0),
       "25/10/2026 02:00:42 - 202610\r\n25/10/2026 02:59:42 - 202610\r\n", LogOf("202610"),
       C("25/10/2026 02:59:42"), C("25/10/2026 02:59:42") + D("25/10/2026 02:00:42")},
      // Its connect line still owed at the crash: both go on file, in order.
      {"the connect line owed", kStart, M("19:50:00") + "\r\n" + M("20:00:00") + "\r\n", kLog, C("19:00:00"),
       C("19:00:00") + C("20:00:00") + D("19:50:00")},
      // Back across the turn of the month: the close stays with its connect
      // line, in February's log.
      {"back into last month", EncodeDateTime(2004, 2, 1, 0, 30, 0),
       "31/01/2004 23:58:00 - 200401\r\n01/02/2004 00:05:00 - 200402\r\n", kFeb, C("01/02/2004 00:05:00"),
       C("01/02/2004 00:05:00") + D("31/01/2004 23:58:00")},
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
