// A marker another program holds at start (a backup or a scanner), for any
// length of time: the crashed session it names still ends at its last
// heartbeat, before the lines of the sessions that came after it.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;

class HeldMarker : public LogFixture {
 protected:
  // The crashed session: its connect line on file, its marker held.
  void CrashedSessionHeld() {
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, M("20:30:15") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(kMarker);
  }
  // A session from the second poll to the fifth, then the hold goes on to
  // `polls` polls in all; answers the last poll's error.
  std::string SessionWhileHeld(int polls) {
    Poll(false);  // 21:00:15
    Polls(3, true);  // 21:00:30: connect
    std::string error = Poll(false);  // 21:01:15: disconnect
    for (int i = 5; i < polls; ++i) error = Poll(false);
    return error;
  }
  const std::string whole = C("20:00:00") + D("20:30:15") + C("21:00:30") + D("21:01:15");
};

TEST_F(HeldMarker, TheCloseGoesBeforeTheLaterSessionWhateverTheHold) {
  // 4 polls: the later lines still wait behind it; 12 and 40: they went on
  // file first, and the polls no longer fail for the hold shown at start.
  for (const int polls : {4, 12, 40}) {
    SCOPED_TRACE(std::to_string(polls) + " polls held");
    Fresh();
    CrashedSessionHeld();
    EXPECT_NE(Start(), "");
    EXPECT_EQ(SessionWhileHeld(polls) == "", polls > 9);
    fakes.files.LockFile(kMarker, false);
    EXPECT_EQ(Poll(false), "");
    EXPECT_EQ(File(kLog), whole);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Exit();
  }
}

// The program ends or dies while the marker is still held; the next start
// reads it and closes its session in its place.
TEST_F(HeldMarker, AnEndWhileHeldLeavesTheMarkerForTheNextStart) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "closed");
    Fresh();
    CrashedSessionHeld();
    Start();
    SessionWhileHeld(12);
    if (killed) Kill(); else Exit();
    EXPECT_EQ(File(kMarker), M("20:30:15") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(kMarker, false);
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kLog), whole);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Exit();
  }
}

// This run's session while the crashed session's marker is held: its
// heartbeats go into the spare marker, so a crash then loses nothing, its
// lines waiting behind the held marker or on file already; at the next
// start the held marker may still be held.
TEST_F(HeldMarker, ASessionKilledWhileTheMarkerIsHeldClosesAtItsLastHeartbeat) {
  const std::string kSpare = "Linkhora Conectado 2.tvx";
  for (const int polls : {4, 12}) {
    for (const bool stillHeld : {false, true}) {
      SCOPED_TRACE(std::to_string(polls) + " polls held" + (stillHeld ? ", held at the next start" : ""));
      Fresh();
      CrashedSessionHeld();
      EXPECT_NE(Start(), "");
      Poll(false);         // 21:00:15
      Polls(polls, true);  // 21:00:30: connect
      const std::string last = At(15 + 15 * polls);
      EXPECT_EQ(File(kSpare).substr(0, 60), M(last) + "\r\n" + M("21:00:30") + "\r\n");
      Kill();
      EXPECT_EQ(File(kMarker), M("20:30:15") + "\r\n" + M("20:00:00") + "\r\n");
      if (!stillHeld) fakes.files.LockFile(kMarker, false);
      EXPECT_EQ(Start() == "", !stillHeld);
      if (stillHeld) {
        Polls(9, false);
        fakes.files.LockFile(kMarker, false);
        EXPECT_EQ(Poll(false), "");
      }
      EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:15") + C("21:00:30") + D(last));
      EXPECT_FALSE(fakes.files.HasFile(kMarker));
      EXPECT_FALSE(fakes.files.HasFile(kSpare)) << File(kSpare);
      Exit();
    }
  }
}

// A spare left by a run that crashed while the marker was held, itself held
// at the next start: the lines wait for it as for the marker, and its
// session closes after the marker's.
TEST_F(HeldMarker, ASpareHeldAtStartIsReadLaterAndClosesAfterTheMarkersSession) {
  const std::string kSpare = "Linkhora Conectado 2.tvx";
  SetCrashedSession(fakes.files);
  fakes.files.SetFile(kLog, C("20:00:00") + C("20:20:00"));
  fakes.files.SetFile(kSpare, M("20:30:00") + "\r\n" + M("20:20:00") + "\r\n");
  fakes.files.LockFile(kSpare);
  EXPECT_NE(Start(), "");
  Polls(2, false);
  EXPECT_EQ(File(kLog), C("20:00:00") + C("20:20:00"));
  fakes.files.LockFile(kSpare, false);
  EXPECT_EQ(Poll(false), "");
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("20:20:00") + D("20:30:00"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  EXPECT_FALSE(fakes.files.HasFile(kSpare));
}

// The marker and a spare left by a run that crashed while it was held, both
// held at start and past the polls the lines wait for them: this run's
// session has no marker to go to, and each of its polls fails for the spare
// (the user is told) while the lines go on file. Once either is free the
// next heartbeat goes there; at an exit with both still held the session
// closes at its last heartbeat, as the next start would close it.
TEST_F(HeldMarker, BothMarkersHeldFailTheHeartbeatUntilOneIsFree) {
  const std::string kSpare = "Linkhora Conectado 2.tvx";
  const std::string held = kSpare + ": error 32";
  struct Case {
    const char* name;
    bool freeMarker, freeSpare;  // freed after two polls of the session
    bool exit;                   // then the program closes, what is still held staying so
  } cases[] = {
      {"both freed", true, true, false},
      {"the spare freed", false, true, false},
      {"the marker freed", true, false, false},
      {"an exit with both held", false, false, true},
  };
  const std::string earlier = C("20:00:00") + D("20:10:00") + C("20:20:00") + D("20:30:00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetCrashedSession(fakes.files);
    fakes.files.SetFile(kLog, C("20:00:00") + C("20:20:00"));
    fakes.files.SetFile(kSpare, M("20:30:00") + "\r\n" + M("20:20:00") + "\r\n");
    fakes.files.LockFile(kMarker);
    fakes.files.LockFile(kSpare);
    EXPECT_NE(Start(), "");
    Polls(9, false);  // to 21:02:15: the lines no longer wait
    EXPECT_EQ(Poll(false), "");
    EXPECT_EQ(Poll(true), held);  // 21:02:45: connect
    EXPECT_EQ(Poll(true), held);
    EXPECT_EQ(File(kLog), C("20:00:00") + C("20:20:00") + C("21:02:45"));
    EXPECT_EQ(File(kMarker), M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    EXPECT_EQ(File(kSpare), M("20:30:00") + "\r\n" + M("20:20:00") + "\r\n");
    if (c.exit) {
      Exit();
      EXPECT_EQ(File(kLog), C("20:00:00") + C("20:20:00") + C("21:02:45") + D("21:03:00"));
      fakes.files.LockFile(kMarker, false);
      fakes.files.LockFile(kSpare, false);
      EXPECT_EQ(Start(), "");
    } else {
      if (c.freeMarker) fakes.files.LockFile(kMarker, false);
      if (c.freeSpare) fakes.files.LockFile(kSpare, false);
      EXPECT_EQ(Poll(true), "");  // 21:03:15
      // This run's marker holds the heartbeat, wherever it went.
      const std::string beat = M("21:03:15") + "\r\n" + M("21:02:45") + "\r\n";
      const std::string mine = File(c.freeMarker ? kMarker : kSpare);
      EXPECT_EQ(mine.substr(0, beat.size()), beat);
      fakes.files.LockFile(kMarker, false);
      fakes.files.LockFile(kSpare, false);
      EXPECT_EQ(Poll(false), "");  // 21:03:30: disconnect
    }
    const std::string end = c.exit ? D("21:03:00") : D("21:03:30");
    EXPECT_EQ(File(kLog), earlier + C("21:02:45") + end);
    EXPECT_FALSE(fakes.files.HasFile(kMarker)) << File(kMarker);
    EXPECT_FALSE(fakes.files.HasFile(kSpare)) << File(kSpare);
    Exit();
    EXPECT_EQ(File(kLog), earlier + C("21:02:45") + end);
  }
}

// The same close run again (its marker left by a crash after the insert)
// writes nothing more; a session a disconnect line closed stays as it is.
TEST_F(HeldMarker, ACloseInItsPlaceIsWrittenOnce) {
  struct Case {
    const char* name;
    std::string log, after;
  } cases[] = {
      {"inserted before", whole, whole},
      {"closed earlier by its own line", C("20:00:00") + D("20:20:00") + C("21:00:30") + D("21:01:15"),
       C("20:00:00") + D("20:20:00") + C("21:00:30") + D("21:01:15")},
      {"a later connect line stamped before the heartbeat (the clock set back)",
       C("20:00:00") + C("20:10:00") + D("20:20:00"), C("20:00:00") + D("20:30:15") + C("20:10:00") + D("20:20:00")},
      {"lines of other shapes kept, byte-order mark in front", "\xEF\xBB\xBF" + C("20:00:00") + "nota\n" + C("21:00:30"),
       "\xEF\xBB\xBF" + C("20:00:00") + "nota\n" + D("20:30:15") + C("21:00:30")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, c.log);
    fakes.files.SetFile(kMarker, M("20:30:15") + "\r\n" + M("20:00:00") + "\r\n");
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kLog), c.after);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Exit();
  }
}

// Windows 9x replaces the log by delete and move: a power cut between the
// two leaves its replacement alone, which the next start puts back; beside
// its log, a replacement is one cut short.
TEST_F(HeldMarker, ALogReplacementLeftAloneIsPutBack) {
  fakes.files.SetFile(std::string(kLog) + ".tmp", whole);
  fakes.files.SetFile(LogOf("200312"), C("10/12/2003 10:00:00"));
  fakes.files.SetFile(LogOf("200312") + ".tmp", C("10/12/2003 10:00:00") + "cut sh");
  Start();
  EXPECT_EQ(File(kLog), whole);
  EXPECT_EQ(File(LogOf("200312")), C("10/12/2003 10:00:00"));
  EXPECT_FALSE(fakes.files.HasFile(std::string(kLog) + ".tmp"));
  EXPECT_FALSE(fakes.files.HasFile(LogOf("200312") + ".tmp"));
}

}  // namespace

namespace {

// The log's replacement could not be moved in after the old log went
// (Windows 9x, a scanner on the new file): the next line written there
// puts it back first, and is never written to a new log of its own.
TEST_F(HeldMarker, ALogReplacementLeftAloneIsPutBackBeforeALineGoesThere) {
  const std::string whole = C("20:00:00") + D("20:30:15");
  Start();
  fakes.files.SetFile(std::string(kLog) + ".tmp", whole);
  fakes.files.LockFile(std::string(kLog) + ".tmp");
  EXPECT_NE(Poll(true), "");  // 21:00:15: held, the line waits
  EXPECT_FALSE(fakes.files.HasFile(kLog));
  fakes.files.LockFile(std::string(kLog) + ".tmp", false);
  EXPECT_EQ(Poll(true), "");
  EXPECT_EQ(File(kLog), whole + C("21:00:15"));
  EXPECT_FALSE(fakes.files.HasFile(std::string(kLog) + ".tmp"));
}

}  // namespace
