// What belongs before lines already on file goes in its place: the close
// of a marker's session and the lines it carried, read after later lines
// went on file (a held marker), under power cuts and across the month's
// turn; a marker the exit could not read is kept for the next start.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

class InPlace : public LogFixture {
 protected:
  // The log and a marker held at start; a session comes and goes while it
  // is held, and its lines go on file; then the marker frees up.
  void HeldWhileASessionComesAndGoes(const std::string& log, const std::string& marker) {
    fakes.files.SetFile(kLog, log);
    fakes.files.SetFile(kMarker, marker);
    fakes.files.LockFile(kMarker);
    Start();
    Poll(false);      // 15
    Polls(3, true);   // 30: connect
    Polls(8, false);  // 75: disconnect, the lines on file
    fakes.files.LockFile(kMarker, false);
  }
};

// A marker held at start; at the exit a scanner still has it for the last
// reads, then lets it go. The exit must not write this run's marker over the
// one it never read: that marker's session would never be closed.
TEST_F(InPlace, AMarkerUnreadAtTheExitIsNotOverwritten) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  const std::string old = M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n";
  fakes.files.SetFile(kMarker, old);
  fakes.files.LockFile(kMarker);
  Start();
  Polls(3, true);  // 21:00:15 .. 21:00:45: a session, its lines behind the marker
  fakes.files.LockFile(kMarker, false);
  // The exit's reads (one before its owed lines, then its last ones) fail.
  fakes.files.FailNext(FileOp::Open, 32, 4, kMarker);
  Exit();
  EXPECT_EQ(File(kMarker), old);
  backend.AdvanceTime(15000);
  Start();
  Exit();
  // The crashed session closes at its heartbeat, whatever became of this run's.
  EXPECT_NE(File(kLog).find(D("20:10:00")), std::string::npos) << File(kLog);
}

// The in-place close of a held marker's session, the power cut before each
// file call of the poll that reads the marker and of the start after it:
// every session once, in order, the crashed one closed at its heartbeat.
TEST_F(InPlace, APowerCutInTheInPlaceCloseLeavesEverySessionOnce) {
  WalkPowerCuts(
      [this] { HeldWhileASessionComesAndGoes(C("20:00:00"), M("20:30:15") + "\r\n" + M("20:00:00") + "\r\n"); },
      [this] {
        Poll(true);  // 195: the marker read, its close put in place; a session opens
        Poll(true);  // 210
        Kill();
      },
      [this](const Cut& cut) {
        const std::string log = File(kLog);
        const std::string head = C("20:00:00") + D("20:30:15") + C("21:00:30") + D("21:01:15");
        EXPECT_EQ(log.substr(0, head.size()), head) << log;
        ExpectSessions(head, {{195, 195, 210, false, cut.second <= 195}});
      });
}

// The marker held while the month turns during a new session: the new
// session's connect line goes to January's log after its owed close of the
// crashed session, its disconnect line to February's.
TEST_F(InPlace, AHeldMarkerAcrossTheTurnOfTheMonth) {
  const std::string jan = "Linkhora 200401.tvx", feb = "Linkhora 200402.tvx";
  backend.SetDateTime(kStart + 26.0 + 2.0 / 24.0 + 57.0 / 1440.0);  // 31/01/2004 23:57:00
  fakes.files.SetFile(jan, C("31/01/2004 22:00:00"));
  fakes.files.SetFile(kMarker, M("31/01/2004 22:30:00") + "\r\n" + M("31/01/2004 22:00:00") + "\r\n");
  fakes.files.LockFile(kMarker);
  Start();
  Polls(8, true);    // 23:57:15 .. 23:59:00
  Polls(8, true);    // into February
  Polls(2, false);   // the session ends in February
  fakes.files.LockFile(kMarker, false);
  Poll(false);
  Exit();
  const std::string j = File(jan), f = File(feb);
  EXPECT_EQ(j, C("31/01/2004 22:00:00") + D("31/01/2004 22:30:00") + C("31/01/2004 23:57:15")) << j;
  EXPECT_EQ(f.substr(f.size() - 36), D("01/02/2004 00:01:15")) << f;
  EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 1) << f;
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// A held marker carrying what its session owed (its connect line, an earlier
// session's close), read after the later session's lines went on file:
// everything goes in its place, before them, once; so does a marker of one
// line (an older version's), whose session's connect line is on file.
TEST_F(InPlace, AHeldMarkerWithCarriedLinesPutsEveryLineInPlace) {
  const std::string later = C("21:00:30") + D("21:01:15");
  struct Case {
    const char* name;
    std::string log, marker, after;
  } cases[] = {
      {"its connect line carried", C("19:00:00") + D("19:30:00"),
       M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n" + C("20:00:00"),
       C("19:00:00") + D("19:30:00") + C("20:00:00") + D("20:10:00")},
      {"an earlier close and its connect line carried", C("19:00:00"),
       M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n" + M("19:30:00") + " " + M("19:00:00") + "\r\n" +
           C("20:00:00"),
       C("19:00:00") + D("19:30:00") + C("20:00:00") + D("20:10:00")},
      {"a carried disconnect line of an earlier session", C("19:00:00") + C("20:00:00"),
       M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n" + D("19:30:00"),
       C("19:00:00") + D("19:30:00") + C("20:00:00") + D("20:10:00")},
      {"a marker of one line", C("19:00:00") + D("19:30:00") + C("20:00:00"), M("20:10:00") + "\r\n",
       C("19:00:00") + D("19:30:00") + C("20:00:00") + D("20:10:00")},
      // The clock went back during the crashed run, the log held: its
      // lines go in the order they were written, not by their stamps.
      {"a session split by the clock set back", C("20:00:00"),
       M("20:05:10") + "\r\n" + M("20:04:20") + "\r\n" + D("20:05:00") + C("20:04:20"),
       C("20:00:00") + D("20:05:00") + C("20:04:20") + D("20:05:10")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    HeldWhileASessionComesAndGoes(c.log, c.marker);
    Poll(false);
    Exit();
    EXPECT_EQ(File(kLog), c.after + later);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
  }
}

// The same with carried lines: two lines put in place, each a replacement of
// the log; the power cut before each file call of the poll that reads the
// marker.
TEST_F(InPlace, APowerCutBetweenTwoLinesPutInPlaceLosesNone) {
  WalkPowerCuts(
      [this] {
        HeldWhileASessionComesAndGoes(C("19:00:00"), M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n" +
                                                         M("19:30:00") + " " + M("19:00:00") + "\r\n" + C("20:00:00"));
      },
      [this] {
        Poll(false);  // 195: the marker read
        Kill();
      },
      [this](const Cut&) {
        EXPECT_EQ(File(kLog), C("19:00:00") + D("19:30:00") + C("20:00:00") + D("20:10:00") + C("21:00:30") +
                                  D("21:01:15"));
      });
}

// Markers naming earlier sessions more than once, in any order, with a
// later session on file: each session closes once, at its own heartbeat.
TEST_F(InPlace, ClosesOfEarlierSessionsNamedTwiceOrOutOfOrder) {
  const std::string own = M("20:30:00") + "\r\n" + M("20:20:00") + "\r\n";
  const std::string a = M("20:05:00") + " " + M("20:00:00") + "\r\n";
  const std::string b = M("20:15:00") + " " + M("20:10:00") + "\r\n";
  const std::string whole =
      C("20:00:00") + D("20:05:00") + C("20:10:00") + D("20:15:00") + C("20:20:00") + D("20:30:00");
  struct Case {
    const char* name;
    std::string marker;
  } cases[] = {
      {"each once", own + a + b},
      {"out of order", own + b + a},
      {"twice", own + a + b + a + b},
      {"its own session among them", own + b + M("20:30:00") + " " + M("20:20:00") + "\r\n" + a},
  };
  for (const Case& c : cases)
    for (const bool held : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ""));
      Fresh();
      fakes.files.SetFile(kLog, C("20:00:00") + C("20:10:00") + C("20:20:00"));
      fakes.files.SetFile(kMarker, c.marker);
      if (held) fakes.files.LockFile(kMarker);
      Start();
      Poll(false);
      Polls(3, true);
      Polls(8, false);
      fakes.files.LockFile(kMarker, false);
      Poll(false);
      Exit();
      EXPECT_EQ(File(kLog), whole + C("21:00:30") + D("21:01:15"));
    }
}

}  // namespace
