// A marker held or read late: one the start cannot read (held by a scanner
// or a backup, its look-up failing for a moment) is read at a later poll or
// at the exit; until then the lines of this run wait behind it, and once it
// is read a marker names what is owed again.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

class LateMarker : public LogFixture {
 protected:
  // A crashed session's marker held at the start while a session comes
  // and goes (21:00:15 to 21:00:45); it frees up, but the log is held at
  // the poll that reads it (21:01:00), so the old session's close and the
  // new session's lines are owed with no session open.
  void ReadMarkerLateWithTheLogHeld() {
    HoldMarkerThroughASession();
    fakes.files.LockFile(kLog);
    Poll(false);  // 21:01:00
  }
};

TEST_F(LateMarker, AMarkerUnreadableAtStartIsReadAtALaterPoll) {
  enum class Fault { Held, LookUpFails };
  for (const Fault fault : {Fault::Held, Fault::LookUpFails}) {
    SCOPED_TRACE(fault == Fault::Held ? "held" : "look-up fails");
    Fresh();
    SetCrashedSession(fakes.files);
    if (fault == Fault::Held)
      fakes.files.LockFile(kMarker);
    else
      fakes.files.FailNext(FileOp::Exists, 64, 1, kMarker);
    Start();
    fakes.files.LockFile(kMarker, false);
    Poll(true);   // 21:00:15
    Poll(false);  // 21:00:30
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
    Exit();
  }
}

// The marker's replacement left alone by a crash between the delete and the
// move (Windows 9x), its look-up failing for a moment at the start: it is
// read at a later poll, as a marker the start could not open is.
TEST_F(LateMarker, AReplacementNotFoundForAMomentAtStartIsReadAtALaterPoll) {
  SetCrashedSession(fakes.files, kMarkerTemp);
  fakes.files.FailNext(FileOp::Exists, 64, 1, kMarkerTemp);
  Start();
  Poll(true);   // 21:00:15
  Poll(false);  // 21:00:30
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
}

// The marker held for the whole run: the exit gives it up, and the lines
// that waited behind its read go on file.
TEST_F(LateMarker, AMarkerHeldForTheWholeRunHoldsBackNoLinePastTheExit) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00"));
  fakes.files.LockFile(kMarker);  // held, empty
  Start();
  Poll(true);   // 21:00:15
  Poll(false);  // 21:00:30
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:00") + C("21:00:15") + D("21:00:30"));
}

// The marker held by another program while the sessions go on still carries
// the first session's connect line after more sessions went on file: the
// next start finds that line wherever it stands and writes it once.
TEST_F(LateMarker, ALineCarriedByAMarkerHeldAcrossSessionsIsWrittenOnce) {
  fakes.files.LockFile(kLog);
  Start();
  Poll(true);  // 21:00:15: the connect line owed
  Poll(true);  // 21:00:30: the marker carries it
  fakes.files.LockFile(kLog, false);
  fakes.files.LockFile(kMarker);
  Poll(true);   // 21:00:45: the connect line on file, the marker held
  Poll(false);  // 21:01:00
  Poll(true);   // 21:01:15
  Poll(false);  // 21:01:30
  Exit();
  fakes.files.LockFile(kMarker, false);
  Start();
  Exit();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:00") + C("21:01:15") + D("21:01:30"));
}

// What is owed behind a marker read late: the exit puts it in the marker,
// and the next start writes it all.
TEST_F(LateMarker, LinesOwedBehindAMarkerReadLateAreCarriedPastAnExit) {
  ReadMarkerLateWithTheLogHeld();
  Exit();
  fakes.files.LockFile(kLog, false);
  Start();
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
}

// The same with the program killed a poll later: with no session open,
// that poll writes a marker naming what is owed, so the next start writes
// it.
TEST_F(LateMarker, AMarkerReadLateWithNoSessionOpenIsReplacedByOneNamingWhatIsOwed) {
  ReadMarkerLateWithTheLogHeld();
  Poll(false);  // 21:01:15
  Kill();
  fakes.files.LockFile(kLog, false);
  Start();
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
}

// The marker of a crashed session cannot be read at the start, frees up,
// and the program is closed before the next poll could read it: the exit
// reads it before it writes its own, so the crashed session it named is
// closed. The same with the replacement a Windows 9x crash left in the
// marker's place.
TEST_F(LateMarker, AnExitReadsAMarkerThatFreedUpBeforeWritingItsOwn) {
  struct Case {
    const char* name;
    std::string file;     // what names the crashed session
    bool sessionOpen;     // at the exit; else it ended with its lines owed
    std::string after;
  } cases[] = {
      {"the marker, a session open", kMarker, true, C("21:00:15") + D("21:00:15")},
      {"the marker, a session's lines owed", kMarker, false, C("21:00:15") + D("21:00:30")},
      {"the replacement, a session open", kMarkerTemp, true, C("21:00:15") + D("21:00:15")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetCrashedSession(fakes.files, c.file);
    fakes.files.LockFile(c.file);
    Start();
    Poll(true);  // 21:00:15: the connect line waits behind the marker's read
    if (!c.sessionOpen) {
      Poll(false);  // 21:00:30
      fakes.files.LockFile(kLog);
    }
    fakes.files.LockFile(c.file, false);
    Exit();
    fakes.files.LockFile(kLog, false);
    Start();
    Exit();
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + c.after);
  }
}

// The marker of a crashed session is held at the start, and its read at the
// exit fails once more (a scanner still on it for a moment): the exit gives
// it up, and this run's session is still named on disk, whether its lines
// went on file or the held log kept them back.
TEST_F(LateMarker, AnExitThatCannotReadTheMarkerStillNamesThisRunsSession) {
  for (const bool logHeldAtExit : {false, true}) {
    SCOPED_TRACE(logHeldAtExit ? "the log held at the exit" : "the log free at the exit");
    Fresh();
    SetCrashedSession(fakes.files);
    fakes.files.LockFile(kMarker);
    Start();
    Poll(true);  // 21:00:15: the connect line waits behind the marker's read
    Poll(true);  // 21:00:30
    fakes.files.LockFile(kMarker, false);
    fakes.files.FailNext(FileOp::Open, 32, 1, kMarker);
    if (logHeldAtExit) fakes.files.LockFile(kLog);
    Exit();
    fakes.files.LockFile(kLog, false);
    Start();
    Exit();
    // The crashed session's close may be lost; this run's session never.
    const std::string log = File(kLog);
    EXPECT_NE(log.find(C("21:00:15") + D("21:00:30")), std::string::npos) << log;
  }
}

}  // namespace
