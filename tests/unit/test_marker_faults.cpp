// Sequences that broke what the log is owed: the marker's items, the start's
// recovery and the close of a session a marker left open. Each case is one
// fault found by trying.
#include <gtest/gtest.h>

#include <string>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;
using winapi::fakes::FileOp;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";
const char* const kMarkerTemp = "Linkhora Conectado.tvx.tmp";

std::string C(const char* time) { return std::string("05/01/2004 ") + time + " - Conectado\r\n"; }
std::string D(const char* time) { return std::string("05/01/2004 ") + time + " - Desconectado\r\n"; }
std::string M(const char* time) { return std::string("05/01/2004 ") + time + " - 200401"; }

class MarkerFaults : public AppFixture {};

// A close carried by a marker runs again after the lines behind it went on
// file: it asks only whether the log ends with an open connect line, not
// whether that line is its own session's, so it closes the later session
// with the earlier session's heartbeat (a second disconnect line for the
// earlier session, and the later one ends before it began). The
// marker is left behind with its carried items whenever they are written
// at a moment it is not rewritten: an exit before the next heartbeat, or a
// heartbeat whose rewrite fails once before the program dies.
TEST_F(MarkerFaults, AMarkerLeftBehindClosesTheEarlierSessionASecondTime) {
  enum class End { ExitBeforeTheNextPoll, MarkerRewriteFailsThenKilled };
  for (const End end : {End::ExitBeforeTheNextPoll, End::MarkerRewriteFailsThenKilled}) {
    SCOPED_TRACE(end == End::ExitBeforeTheNextPoll ? "exit" : "marker rewrite fails, then killed");
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(kLog);
    CreateMainWindow();  // the close of 20:00:00 owed
    Connect();
    Poll();  // 21:00:15, its connect line owed
    Poll();  // 21:00:30, the marker carries both
    fakes.files.LockFile(kLog, false);
    if (end == End::ExitBeforeTheNextPoll) {
      Exit();  // the last try writes both
    } else {
      fakes.files.FailNext(FileOp::Open, 5, 1, kMarkerTemp);
      Poll();  // 21:00:45: both lines on file, the marker not rewritten
      Kill();
    }
    Disconnect();
    CreateMainWindow();
    // Closed at the marker's heartbeat: the killed program never wrote 21:00:45's.
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Exit();
  }
}

// The same close run again by a start that the power cut after it had
// written the close and the connect line behind it: a crash at that moment
// costs a second disconnect line and the later session's close.
TEST_F(MarkerFaults, APowerCutInTheRecoveryClosesTheEarlierSessionASecondTime) {
  const std::string marker =
      M("21:00:30") + "\r\n" + M("21:00:15") + "\r\n" + M("20:10:00") + " " + M("20:00:00") + "\r\n" + C("21:00:15");
  auto setUp = [&] {
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, marker);
    fakes.files.ClearCalls();
  };
  // A run without a cut finds the step: the flush of the connect line.
  setUp();
  CreateMainWindow();
  std::size_t cut = 0;
  int flushes = 0;
  const auto trace = fakes.files.Trace();
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].rfind("flush Linkhora 200401.tvx", 0) == 0 && ++flushes == 2) cut = i + 1;
  ASSERT_NE(cut, 0u);
  ASSERT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
  Exit();

  setUp();
  fakes.files.CutPowerAfter(cut);
  CreateMainWindow();
  ASSERT_TRUE(fakes.files.PowerIsOff());
  Kill();
  fakes.files.PowerOn();
  ASSERT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15"));
  backend.MessageBoxes.clear();
  CreateMainWindow();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
}

// The heartbeat line's month key is taken on trust (six digits), not
// checked against its own stamp as the second line's is: a key of another
// month sends the January close to a log of that month, which is created
// for it, and January's session stays open.
TEST_F(MarkerFaults, AHeartbeatKeyOfAnotherMonthWritesTheCloseInThatMonthsLog) {
  struct Case {
    const char* name;
    std::string marker;
  } cases[] = {
      {"the marker's first line", "05/01/2004 21:07:33 - 199912\r\n" + M("21:00:00") + "\r\n"},
      {"an earlier session carried in the marker",
       M("21:20:00") + "\r\n" + M("21:15:00") + "\r\n05/01/2004 21:07:33 - 199912 " + M("21:00:00") + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("21:00:00"));
    fakes.files.SetFile(kMarker, c.marker);
    CreateMainWindow();
    EXPECT_EQ(File("Linkhora 199912.tvx"), "<missing>");
    EXPECT_EQ(File(kLog).substr(0, C("21:00:00").size() + D("21:07:33").size()), C("21:00:00") + D("21:07:33"));
    Exit();
  }
}

// A marker of one line whose stamp does not read: a close carried in a
// marker is passed over for that, but the marker's own close is written
// with it, and every later totals run raises on the log.
TEST_F(MarkerFaults, AnUnreadableStampInAMarkerOfOneLineIsWrittenToTheLog) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, "xx/01/2004 20:10:00 - 200401\r\n");
  CreateMainWindow();
  EXPECT_EQ(File(kLog).find("xx/"), std::string::npos) << File(kLog);
  EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
}

// A first marker line that names no month makes the start delete the
// marker unread, whatever its second line and the lines it carries still
// say: a byte-order mark put in front by an editor (the log reader passes
// one over) shifts the month key by three bytes, and a damaged first line
// takes an intact owed disconnect line and the marker's session with it.
TEST_F(MarkerFaults, AFirstMarkerLineOfNoMonthDropsEverythingTheMarkerSays) {
  struct Case {
    const char* name;
    std::string log;
    std::string marker;
    std::string after;
  } cases[] = {
      {"a byte-order mark in front", C("21:00:00"), "\xEF\xBB\xBF" + M("21:07:33") + "\r\n" + M("21:00:00") + "\r\n",
       C("21:00:00") + D("21:07:33")},
      {"a damaged first line", C("20:00:00"), "05/01/2004 21:07\r\n" + M("21:00:00") + "\r\n" + D("20:30:00"),
       C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:00:00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, c.log);
    fakes.files.SetFile(kMarker, c.marker);
    CreateMainWindow();
    EXPECT_EQ(File(kLog), c.after);
    Exit();
  }
}

// The start's closing line lands but its flush fails, so the close stays
// owed. Its retry finds the line in the file and takes it as on the disk:
// nothing flushes it, the marker goes, and a power cut then takes the line
// with it, leaving the session open for good. (A line of the poll is
// flushed again by its retry; a close, or a carried line found anywhere in
// the log, is not.)
TEST_F(MarkerFaults, AClosingLineWhoseFlushFailedIsTakenAsOnTheDisk) {
  fakes.files.SetFile(kLog, C("21:00:00"));
  fakes.files.SetFile(kMarker, M("21:07:33") + "\r\n" + M("21:00:00") + "\r\n");
  fakes.files.FailNext(FileOp::Flush, 29, 1, kLog);
  CreateMainWindow();  // the closing line written, its flush fails: owed
  ASSERT_EQ(File(kLog), C("21:00:00") + D("21:07:33"));
  Poll();  // the retry finds it; the marker is deleted
  ASSERT_FALSE(fakes.files.HasFile(kMarker));
  fakes.files.PowerCut();
  Kill();
  CreateMainWindow();
  EXPECT_EQ(File(kLog), C("21:00:00") + D("21:07:33"));
}

// The marker cannot be read just as the program starts: held by another
// program (a virus scanner, a backup), or its look-up fails for a moment
// and FileExists says no. The recovery is tried once and never again, so
// the next session's heartbeat replaces the marker and the crashed session
// is never closed, though the log was free all along.
TEST_F(MarkerFaults, AMarkerUnreadableAtStartLosesTheCrashedSessionsEnd) {
  enum class Fault { Held, LookUpFails };
  for (const Fault fault : {Fault::Held, Fault::LookUpFails}) {
    SCOPED_TRACE(fault == Fault::Held ? "held" : "look-up fails");
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    if (fault == Fault::Held)
      fakes.files.LockFile(kMarker);
    else
      fakes.files.FailNext(FileOp::Exists, 64, 1, kMarker);
    CreateMainWindow();
    fakes.files.LockFile(kMarker, false);
    Connect();
    Poll();  // 21:00:15
    Disconnect();
    Poll();  // 21:00:30
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
    Exit();
  }
}

// The marker's write fails once at the session's first heartbeat (another
// program had it open a moment), and the user closes the program before the
// next poll. The connect line is on file, the exit gives what is owed a last
// try but not the marker, so nothing on disk says the session was open: the
// next start leaves it open for good, though nothing stood in the way at
// the exit.
TEST_F(MarkerFaults, AnExitAfterAFailedHeartbeatLeavesTheSessionOpen) {
  CreateMainWindow();
  fakes.files.FailNext(FileOp::Open, 5, 1, kMarkerTemp);
  Connect();
  Poll();  // 21:00:15: the connect line on file, the marker not written
  Exit();
  Disconnect();
  CreateMainWindow();
  Exit();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:15"));
}

// A look-up of the log that fails for a moment (a network folder that
// drops for an instant: GetFileAttributes fails, and FileExists says no)
// makes the append take the log for missing and create it anew over the
// old one: the month's lines are gone, only the new one is left.
TEST_F(MarkerFaults, ALogThatCannotBeLookedUpForAMomentIsCreatedOverTheOldOne) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00"));
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  fakes.files.FailNext(FileOp::Exists, 64, 1, kLog);
  Disconnect();
  Poll();  // 21:00:30
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:00") + C("21:00:15") + D("21:00:30"));
}

// A marker that cannot be read or replaced for a while, a close run again,
// a failed flush or heartbeat before an exit or a power cut.
class MarkerFaultsLater : public AppFixture {};

// The marker held by another program (a backup, a scanner) for the whole
// run: the start cannot read it, and every connect and disconnect line
// waits behind that read, though the log is free. The exit tries once more
// and gives up, so the run's sessions are lost altogether.
TEST_F(MarkerFaultsLater, AMarkerHeldForTheWholeRunKeepsEveryLineFromTheLog) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00"));
  fakes.files.LockFile(kMarker);  // held, empty
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  Disconnect();
  Poll();  // 21:00:30
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:00") + C("21:00:15") + D("21:00:30"));
}

// A line carried in the marker is looked for only among the log's last few
// lines. The marker held by another program while the sessions go on: it
// is neither replaced nor deleted, so it still carries the first session's
// connect line after more sessions went on file. The next start does not
// find that line where it looks, writes it again and closes it a second
// time.
TEST_F(MarkerFaultsLater, AMarkerHeldAcrossSessionsWritesItsCarriedLineTwice) {
  fakes.files.LockFile(kLog);
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15: the connect line owed
  Poll();  // 21:00:30: the marker carries it
  fakes.files.LockFile(kLog, false);
  fakes.files.LockFile(kMarker);
  Poll();  // 21:00:45: the connect line on file, the marker held
  Disconnect();
  Poll();  // 21:01:00
  Connect();
  Poll();  // 21:01:15
  Disconnect();
  Poll();  // 21:01:30
  Exit();
  fakes.files.LockFile(kMarker, false);
  CreateMainWindow();
  Exit();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:01:00") + C("21:01:15") + D("21:01:30"));
}

// The marker left behind by a crash just after the start had closed its
// session, before it deleted the marker. At the next start the look at the
// log answers "not found" for a moment (a network folder): the close takes
// its connect line for missing and writes the session again.
TEST_F(MarkerFaultsLater, ACloseRunAgainOnALogNotFoundForAMomentWritesTheSessionTwice) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
  fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
  // The totals' look and the close's.
  fakes.files.FailNext(FileOp::Open, 2, 2, kLog);
  CreateMainWindow();
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
}

// The marker held at the start while a session opens and runs a minute:
// nothing names the session until the marker is read. At the poll that
// reads it, the old session's close and the new session's connect line go
// on file before the heartbeat names the new session; a power cut between
// them leaves a connect line that no start will ever close, and the minute
// it ran is lost.
TEST_F(MarkerFaultsLater, APowerCutAfterAMarkerReadLateLeavesTheNewSessionOpen) {
  auto run = [this](std::size_t cut) {
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(kMarker);
    CreateMainWindow();
    Connect();
    for (int i = 0; i < 4; ++i) Poll();  // 21:00:15 .. 21:01:00
    fakes.files.LockFile(kMarker, false);
    fakes.files.ClearCalls();
    if (cut > 0) fakes.files.CutPowerAfter(cut);
    Poll();  // 21:01:15: the marker read
  };
  // A run without a cut finds the step: the flush of the connect line.
  run(0);
  ASSERT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15"));
  std::size_t cut = 0;
  int flushes = 0;
  const auto trace = fakes.files.Trace();
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].rfind("flush Linkhora 200401.tvx", 0) == 0 && ++flushes == 2) cut = i + 1;
  ASSERT_NE(cut, 0u);
  Kill();

  run(cut);
  ASSERT_TRUE(fakes.files.PowerIsOff());
  Kill();
  fakes.files.PowerOn();
  Disconnect();
  CreateMainWindow();
  Exit();
  // Closed at its last poll before the cut, at worst.
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:01:00"));
}

// The marker held at the start while a session comes and goes: its lines
// wait behind the marker's read. The marker frees up but the log is held
// now, so the old session's close fails and the new session's lines stay
// owed with no session open: no heartbeat writes them into the marker, and
// the exit (which could have) does not either. The next start closes the
// old session and the new one is gone.
TEST_F(MarkerFaultsLater, LinesOwedBehindAMarkerReadLateAreNotCarriedPastAnExit) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
  fakes.files.LockFile(kMarker);
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  Poll();  // 21:00:30
  Disconnect();
  Poll();  // 21:00:45
  fakes.files.LockFile(kMarker, false);
  fakes.files.LockFile(kLog);
  Poll();  // 21:01:00: the marker read, its close owed
  Exit();
  fakes.files.LockFile(kLog, false);
  CreateMainWindow();
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
}

// The exit writes a marker the last heartbeat could not, but only while a
// session is open. A session's one heartbeat fails to write the marker
// (another program had it a moment) while the log is held, the session
// ends, and the user closes the program with the log still held: its two
// lines are owed, nothing on disk names them, and the next start never
// writes them. Had the heartbeat gone through, the start would have.
TEST_F(MarkerFaultsLater, AnExitAfterAFailedHeartbeatLosesAClosedSessionsOwedLines) {
  fakes.files.LockFile(kLog);
  CreateMainWindow();
  fakes.files.FailNext(FileOp::Open, 32, 1, std::string(kMarker) + ".tmp");
  Connect();
  Poll();  // 21:00:15: the marker not written, the connect line owed
  Disconnect();
  Poll();  // 21:00:30: the disconnect line owed
  Exit();
  fakes.files.LockFile(kLog, false);
  CreateMainWindow();
  Exit();
  EXPECT_NE(File(kLog).find(C("21:00:15")), std::string::npos) << File(kLog);
}

// A marker of one line (no connect stamp): its closing line lands but its
// flush fails, so the close stays owed. The retry finds the log ending with
// a disconnect line and takes the session as closed without flushing it;
// the marker goes, and a power cut then takes the line with it.
TEST_F(MarkerFaultsLater, AOneLineMarkersClosingLineWhoseFlushFailedIsTakenAsOnTheDisk) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n");
  fakes.files.FailNext(FileOp::Flush, 5, 1, kLog);
  CreateMainWindow();  // the line written, its flush failed
  Poll();              // 21:00:15: the close again
  ASSERT_FALSE(fakes.files.HasFile(kMarker));
  fakes.files.PowerCut();
  Kill();
  fakes.files.PowerOn();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
}

// A marker read late, and the exit and the replacement around it.
class MarkerReadLate : public AppFixture {};

// The marker that names a crashed session cannot be read at the start (held
// by a scanner), it frees up, and the user closes the program before the
// next poll could read it. The exit gives the unread marker up and then
// writes its own marker over it: the crashed session it named is never
// closed, though it could have been read. The same with the replacement a
// Windows 9x crash left in the marker's place.
TEST_F(MarkerReadLate, AnExitWritesItsMarkerOverOneNotReadYet) {
  const std::string tmp = std::string(kMarker) + ".tmp";
  struct Case {
    const char* name;
    std::string file;     // what names the crashed session
    bool sessionOpen;     // at the exit; else it ended with its lines owed
    std::string after;
  } cases[] = {
      {"the marker, a session open", kMarker, true, C("21:00:15") + D("21:00:15")},
      {"the marker, a session's lines owed", kMarker, false, C("21:00:15") + D("21:00:30")},
      {"the replacement, a session open", tmp, true, C("21:00:15") + D("21:00:15")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(c.file, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(c.file);
    CreateMainWindow();
    Connect();
    Poll();  // 21:00:15: the connect line waits behind the marker's read
    if (!c.sessionOpen) {
      Disconnect();
      Poll();  // 21:00:30
      fakes.files.LockFile(kLog);
    }
    fakes.files.LockFile(c.file, false);
    Exit();
    fakes.files.LockFile(kLog, false);
    Disconnect();
    CreateMainWindow();
    Exit();
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + c.after);
  }
}

// The marker held at the start while a session comes and goes: its lines
// wait behind the marker's read, in memory only (which a crash may cost
// while the marker is held). The marker frees up and a poll reads it, but
// with no session open nothing writes a marker that names what is owed now:
// the crashed session's close and the new session's two lines. The marker
// on disk still names the crashed session alone, so
// - with the log held at that poll, a kill any number of polls later loses
//   the new session altogether, though the marker could be written all along;
// - with the log free, a power cut after the new session's connect line
//   reached the disk and before its disconnect line leaves a connect line no
//   start ever closes.
TEST_F(MarkerReadLate, AMarkerReadLateWithNoSessionOpenLeavesTheOwedLinesUnnamed) {
  auto setUp = [this] {
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(kMarker);
    CreateMainWindow();
    Connect();
    Poll();  // 21:00:15
    Poll();  // 21:00:30
    Disconnect();
    Poll();  // 21:00:45
    fakes.files.LockFile(kMarker, false);
  };
  {
    SCOPED_TRACE("the log free, the power cut at every step of the poll that reads the marker");
    setUp();
    fakes.files.ClearCalls();
    Poll();  // 21:01:00: the marker read
    const std::size_t calls = fakes.files.CallCount();
    ASSERT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
    Kill();
    for (std::size_t k = 0; k < calls; ++k) {
      setUp();
      fakes.files.ClearCalls();
      fakes.files.CutPowerAfter(k);
      Poll();
      ASSERT_TRUE(fakes.files.PowerIsOff());
      Kill();
      fakes.files.PowerOn();
      CreateMainWindow();
      Exit();
      // The new session lived in memory only until this poll: it may be
      // lost, but never left open.
      const std::string log = File(kLog);
      const std::string before = C("20:00:00") + D("20:10:00");
      const bool whole = log == before + C("21:00:15") + D("21:00:15") || log == before + C("21:00:15") + D("21:00:30") ||
                         log == before + C("21:00:15") + D("21:00:45");
      EXPECT_TRUE(log == before || whole) << "power cut before file call " << k << ":\n" << log;
      if (HasFailure()) break;
    }
  }
  {
    SCOPED_TRACE("the log held, killed two polls later");
    setUp();
    fakes.files.LockFile(kLog);
    Poll();  // 21:01:00: the marker read, the log held
    Poll();  // 21:01:15
    Kill();
    fakes.files.LockFile(kLog, false);
    CreateMainWindow();
    Exit();
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
  }
}

// The marker's replacement left alone by a crash between the delete and
// the move (Windows 9x), and its look-up fails for a moment at the start (a
// network folder): the start takes the look-up's "no" for "not there" and
// is done, where a marker it cannot open is read at a later poll; the next
// heartbeat then writes over the replacement, so the crashed session it
// names is never closed.
TEST_F(MarkerReadLate, AReplacementNotFoundForAMomentAtStartIsWrittenOver) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(std::string(kMarker) + ".tmp", M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
  fakes.files.FailNext(FileOp::Exists, 64, 1, std::string(kMarker) + ".tmp");
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  Disconnect();
  Poll();  // 21:00:30
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
}

// The marker of a crashed session is held at the start, and its read at the
// exit fails once more (a scanner still on it for a moment). The exit gives
// it up, writes this run's lines, and writes no marker. A session still open
// gets its connect line on file with nothing on disk naming it: no start
// ever closes it. A session whose lines the held log kept back is lost
// altogether, though the marker could be written.
TEST_F(MarkerReadLate, AnExitThatCannotReadTheMarkerLeavesThisRunsSessionUnnamed) {
  struct Case {
    const char* name;
    bool logHeldAtExit;
  } cases[] = {{"the log free at the exit", false}, {"the log held at the exit", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.LockFile(kMarker);
    CreateMainWindow();
    Connect();
    Poll();  // 21:00:15: the connect line waits behind the marker's read
    Poll();  // 21:00:30
    fakes.files.LockFile(kMarker, false);
    fakes.files.FailNext(FileOp::Open, 32, 1, kMarker);
    if (c.logHeldAtExit) fakes.files.LockFile(kLog);
    Exit();
    fakes.files.LockFile(kLog, false);
    Disconnect();
    CreateMainWindow();
    Exit();
    // The crashed session's close may be lost; this run's session never.
    const std::string log = File(kLog);
    EXPECT_NE(log.find(C("21:00:15") + D("21:00:30")), std::string::npos) << log;
  }
}

// A log the user set read-only.
class ReadOnlyLog : public AppFixture {};

// A session's disconnect line goes on file, and the program dies before it
// removes the marker that still carries that line. The log is then set
// read-only (a copy back from a CD, an archive bit). The start finds the
// carried line as the log's last line and opens the log for appending to
// flush it, which a read-only log refuses: the line stays owed for good,
// and every line after it (the next month's, in a log that may be written)
// waits behind it. Found anywhere but last, the same line is let go.
TEST_F(ReadOnlyLog, ACarriedLineLastInAReadOnlyLogHoldsBackEveryLaterLine) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
  fakes.files.SetFile(kMarker, M("20:09:45") + "\r\n" + M("20:00:00") + "\r\n" + D("20:10:00"));
  fakes.files.SetReadOnlyFile(kLog);
  backend.SetDateTime(37991.0 + 27.0 + 21.0 / 24.0);  // 1 February 2004, 21:00
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15
  Disconnect();
  Poll();  // 21:00:30
  Exit();
  EXPECT_EQ(File("Linkhora 200402.tvx"),
            "01/02/2004 21:00:15 - Conectado\r\n01/02/2004 21:00:30 - Desconectado\r\n");
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
}

// The start's closing line lands but its flush fails, so the close stays
// owed. At its retry the log answers "access denied" once to the open for
// appending (a scanner on it for a moment, which Windows reports so): the
// flush takes that for a log set read-only, with nothing of ours in it, and
// lets the close go; the marker is deleted, and a power cut then takes the
// unflushed line with it, leaving the session open for good.
TEST_F(ReadOnlyLog, AMomentaryAccessDeniedIsTakenForAReadOnlyLog) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
  fakes.files.FailNext(FileOp::Flush, 5, 1, kLog);
  CreateMainWindow();  // the closing line written, its flush failed: owed
  ASSERT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
  // The retry's look at the log goes through; its open for appending is refused once.
  fakes.files.FailNext(FileOp::Open, 0, 1, kLog);
  fakes.files.FailNext(FileOp::Open, 5, 1, kLog);
  Poll();  // 21:00:15
  EXPECT_TRUE(fakes.files.HasFile(kMarker));  // the line is not known to be on the disk yet
  fakes.files.PowerCut();
  Kill();
  fakes.files.PowerOn();
  CreateMainWindow();
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
}

// What goes on disk first: the marker that names a session, then its lines.
class MarkerOrder : public AppFixture {};

// A session's first heartbeat cannot write the marker (another program had
// it a moment) while the log is held, so its connect line is owed. At the
// next poll both are free: the owed connect line goes on file before the
// heartbeat writes the marker. A power cut between the two leaves a connect
// line with nothing on disk naming its session: no start ever closes it,
// though the marker could be written at that poll.
TEST_F(MarkerOrder, AnOwedConnectLineGoesOnFileBeforeTheMarkerThatNamesItsSession) {
  auto setUp = [this] {
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
    fakes.files.LockFile(kLog);
    CreateMainWindow();
    Connect();
    fakes.files.FailNext(FileOp::Open, 32, 1, std::string(kMarker) + ".tmp");
    Poll();  // 21:00:15: the marker not written, the connect line owed
    fakes.files.LockFile(kLog, false);
    fakes.files.ClearCalls();
  };
  setUp();
  Poll();  // 21:00:30
  const std::size_t calls = fakes.files.CallCount();
  Kill();
  ASSERT_GT(calls, 5u);
  for (std::size_t k = 0; k < calls; ++k) {
    SCOPED_TRACE("power cut before file call " + std::to_string(k));
    setUp();
    fakes.files.CutPowerAfter(k);
    Poll();  // 21:00:30
    Kill();
    fakes.files.PowerOn();
    Disconnect();
    CreateMainWindow();
    Exit();
    // The session may be lost, never left open.
    const std::string log = File(kLog);
    const std::string before = C("20:00:00") + D("20:10:00");
    EXPECT_TRUE(log == before || log == before + C("21:00:15") + D("21:00:15") ||
                log == before + C("21:00:15") + D("21:00:30"))
        << log;
    if (HasFailure()) break;
  }
}

}  // namespace
