// Another program holds the folder's lock file at start: the log watches the
// link but writes nothing in the folder until the run holds the lock; then
// what it owes goes on file with the stamps of when it happened.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;

class FolderWait : public LogFixture {
 protected:
  const std::string fault = "O arquivo Linkhora.lck est\xE1 em uso por outro programa.";
  // Starts waiting for the folder; a session from the second poll to the
  // fifth, then two more polls. Every step meets the folder's fault.
  void SessionWhileWaiting() {
    EXPECT_EQ(Start(fault), fault);
    EXPECT_EQ(Poll(false), fault);  // 21:00:15
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll(true), fault);  // 21:00:30: connect
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Poll(false), fault);  // 21:01:15: disconnect
    EXPECT_TRUE(Log().Owes());
  }
};

TEST_F(FolderWait, NothingIsWrittenUntilTheFolderIsTakenThenAllOfItOnce) {
  // With a crashed session's marker in the folder, and without one.
  for (const bool crashed : {false, true}) {
    SCOPED_TRACE(crashed ? "a crashed session's marker" : "no marker");
    Fresh();
    if (crashed) SetCrashedSession(fakes.files);
    const std::string before = crashed ? File(kLog) : "";
    SessionWhileWaiting();
    EXPECT_EQ(crashed ? File(kLog) : "", before);
    EXPECT_EQ(fakes.files.HasFile(kLog), crashed);
    EXPECT_EQ(fakes.files.HasFile(kMarker), crashed);
    if (crashed) {
      EXPECT_EQ(File(kMarker), M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    }

    Log().FolderTaken();
    EXPECT_EQ(Poll(false), "");
    const std::string closed = crashed ? C("20:00:00") + D("20:10:00") : "";
    EXPECT_EQ(File(kLog), closed + C("21:00:30") + D("21:01:15"));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Polls(2, false);
    Exit();
    EXPECT_EQ(File(kLog), closed + C("21:00:30") + D("21:01:15"));
  }
}

// A session still open when the folder is taken: its marker goes on file
// with its lines, and the session goes on.
TEST_F(FolderWait, AnOpenSessionGetsItsMarkerWhenTheFolderIsTaken) {
  Start(fault);
  Poll(false);      // 21:00:15
  Polls(3, true);   // 21:00:30: connect
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  Log().FolderTaken();
  EXPECT_EQ(Poll(true), "");  // 21:01:15
  EXPECT_EQ(File(kLog), C("21:00:30"));
  EXPECT_EQ(File(kMarker).substr(0, M("21:01:15").size()), M("21:01:15"));
  EXPECT_EQ(Poll(false), "");  // 21:01:30
  EXPECT_EQ(File(kLog), C("21:00:30") + D("21:01:30"));
}

// Another copy took the lock first: this one ends without writing anything.
TEST_F(FolderWait, AnEndWhileWaitingWritesNothing) {
  SessionWhileWaiting();
  Polls(2, true);
  Exit();
  EXPECT_FALSE(fakes.files.HasFile(kLog));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

}  // namespace
