// A log the user set read-only (a copy back from a CD, an archive bit):
// nothing of ours waits in it, so nothing waits on it either; and a log
// that refuses a write for a moment is not taken for one.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

class ReadOnlyLog : public LogFixture {};

// A log set read-only whose session a marker left behind already shows
// closed: nothing is owed to it.
TEST_F(ReadOnlyLog, AClosedSessionInALogSetReadOnlyIsOwedNothing) {
  fakes.files.SetFile(kLog, C("21:00:00") + D("21:07:33"));
  fakes.files.SetReadOnlyFile(kLog);
  fakes.files.SetFile(kMarker, M("21:07:33") + "\r\n" + M("21:00:00") + "\r\n");
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(File(kLog), C("21:00:00") + D("21:07:33"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  EXPECT_FALSE(Log().Owes());
}

// A session's disconnect line went on file, and the program died before it
// removed the marker that still carries that line; then the log was set
// read-only. The start finds the carried line last in the log and lets it
// go, so the lines after it (the next month's, in a log that may be
// written) go on file.
TEST_F(ReadOnlyLog, ACarriedLineLastInAReadOnlyLogHoldsBackNoLaterLine) {
  fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
  fakes.files.SetFile(kMarker, M("20:09:45") + "\r\n" + M("20:00:00") + "\r\n" + D("20:10:00"));
  fakes.files.SetReadOnlyFile(kLog);
  backend.SetDateTime(EncodeDateTime(2004, 2, 1, 21, 0, 0));
  Start();
  Poll(true);   // 21:00:15
  Poll(false);  // 21:00:30
  Exit();
  EXPECT_EQ(File(LogOf("200402")), C("01/02/2004 21:00:15") + D("01/02/2004 21:00:30"));
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
}

// The start's closing line lands but its flush fails, so the close stays
// owed. At its retry the log answers "access denied" once to the open for
// appending (a scanner on it for a moment, which Windows reports so): the
// close stays owed and the marker stays, so a power cut that takes the
// unflushed line leaves the next start to write it again.
TEST_F(ReadOnlyLog, AMomentaryAccessDeniedIsNotTakenForAReadOnlyLog) {
  SetCrashedSession(fakes.files);
  fakes.files.FailNext(FileOp::Flush, 5, 1, kLog);
  Start();  // the closing line written, its flush failed: owed
  ASSERT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
  // The retry's look at the log goes through; its open for appending is refused once.
  fakes.files.FailNext(FileOp::Open, 0, 1, kLog);
  fakes.files.FailNext(FileOp::Open, 5, 1, kLog);
  Poll(false);  // 21:00:15
  EXPECT_TRUE(fakes.files.HasFile(kMarker));  // the line is not known to be on the disk yet
  fakes.files.PowerCut();
  Kill();
  fakes.files.PowerOn();
  Start();
  Exit();
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
}

}  // namespace
