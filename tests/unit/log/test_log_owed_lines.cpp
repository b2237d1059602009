// Lines owed: a line that cannot be written now keeps its stamp and its
// place, the lines after it wait behind it, every poll tries again, the exit
// gives a last try, and none goes on file twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

constexpr long kWriteFault = 29;

class OwedLines : public LogFixture {};

TEST_F(OwedLines, AnOwedConnectLineKeepsItsStampAndGoesBeforeTheDisconnect) {
  Start();
  fakes.files.LockFile(kLog);
  EXPECT_EQ(Poll(true), "Linkhora 200401.tvx: error 32");  // 21:00:15: marker written, connect line owed
  EXPECT_TRUE(Log().SessionOpen());
  EXPECT_EQ(File(kMarker), M("21:00:15") + "\r\n" + M("21:00:15") + "\r\n");
  fakes.files.LockFile(kLog, false);
  EXPECT_EQ(Poll(false), "");  // 21:00:30: owed line first, then the disconnect
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// A session, a drop, a second session: the four lines once each, in order,
// with the stamps of the polls that saw the changes, whatever the appends
// meet on the way. The polls fail while the fault lasts, and not after.
TEST_F(OwedLines, EveryLineOnceWhateverTheAppendMeets) {
  struct Case {
    const char* name;
    std::function<void(winapi::fakes::FakeFiles&)> fault;
    int polls;  // the fault lasts for this many polls (0: it ends by itself)
    std::string fragment;  // what a broken-off write left on a line of its own
  } cases[] = {
      {"a flush that fails after the write", [](auto& f) { f.FailNext(FileOp::Flush, kWriteFault, 3, kLog); }, 0, ""},
      {"a close that fails", [](auto& f) { f.FailNext(FileOp::Close, kWriteFault, 3, kLog); }, 0, ""},
      // The bytes it left are cut away again (the disk full: a junk fragment
      // would stay in the log for good).
      {"a write that stops half way", [](auto& f) { f.BreakNextWrite(10, 112, 1, kLog); }, 0, ""},
      {"a log held for ten polls", [](auto& f) { f.LockFile(kLog); }, 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    c.fault(fakes.files);
    const std::vector<int> link = {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // per poll: a connection listed
    std::vector<bool> failed;
    for (std::size_t i = 0; i < link.size(); ++i) {
      if (c.polls > 0 && static_cast<int>(i) == c.polls) fakes.files.LockFile(kLog, false);
      failed.push_back(!Poll(link[i] != 0).empty());
    }
    EXPECT_EQ(File(kLog), c.fragment + C("21:00:15") + D("21:00:45") + C("21:01:00") + D("21:01:15"));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    EXPECT_FALSE(Log().Owes());
    // One fault: failing from the first poll on, then never again.
    ASSERT_TRUE(failed[0]);
    const auto firstThrough = std::find(failed.begin(), failed.end(), false);
    EXPECT_EQ(std::find(firstThrough, failed.end(), true), failed.end());
    ExpectLogReads();
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

// A line already on file is not written again, wherever a start or a retry
// finds it: last (ended and flushed), after a byte-order mark an editor put
// in front, or, for a line read back from the marker, anywhere.
TEST_F(OwedLines, ALineAlreadyOnFileIsNotWrittenAgain) {
  const std::string line = "05/01/2004 21:00:15 - Conectado";
  struct Case {
    const char* name;
    std::string before;
    bool anywhere;
    std::string after;
  } cases[] = {
      {"last, whole", C("21:00:15"), false, C("21:00:15")},
      {"last, its line break cut short", line + "\r", false, C("21:00:15")},
      {"last, after a byte-order mark", "\xEF\xBB\xBF" + C("21:00:15"), false, "\xEF\xBB\xBF" + C("21:00:15")},
      {"not last", C("21:00:15") + D("21:00:30"), false, C("21:00:15") + D("21:00:30") + C("21:00:15")},
      {"not last, looked for anywhere", C("21:00:15") + D("21:00:30"), true, C("21:00:15") + D("21:00:30")},
      {"missing: created", "<missing>", false, C("21:00:15")},
  };
  TTextFile file;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.files.RemoveFile(kLog);
    if (c.before != "<missing>") fakes.files.SetFile(kLog, c.before);
    AppendLineOnce(file, kLog, line, c.anywhere);
    fakes.files.PowerCut();  // what was written is on the disk
    EXPECT_EQ(File(kLog), c.after);
    fakes.files.PowerOn();
  }
}

// A write that stops after the line's CR, its LF not written: the retry
// ends the line and does not write it a second time.
TEST_F(OwedLines, ALineBrokenOffBetweenCrAndLfIsEndedNotWrittenAgain) {
  Start();
  fakes.files.BreakNextWrite(32, 112, 1, kLog);  // 31 bytes of line, then CR
  Poll(true);  // 21:00:15: "...Conectado\r" on file, the line owed
  Poll(true);
  Poll(false);
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:45"));
}

// A log that does not end with a line break (saved so by an editor, or a
// write broken off on a full disk): the next line, a poll's or a start's,
// starts a line of its own.
TEST_F(OwedLines, ANewLineStartsALineOfItsOwn) {
  struct Case {
    const char* name;
    std::string log;
    std::string marker;  // empty: none
    bool poll;           // a session seen at a poll after the start
    std::string after;
  } cases[] = {
      {"a log saved without its last line break, the poll's line", C("20:00:00") + "05/01/2004 20:10:00 - Desconectado",
       "", true, C("20:00:00") + D("20:10:00") + C("21:00:15")},
      {"the recovery's line", "05/01/2004 20:00:00 - Conectado", M("20:10:00") + "\r\n", false,
       C("20:00:00") + D("20:10:00")},
      {"a fragment from a full disk stands alone", C("20:00:00") + "05/01/2004",
       M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n", false, C("20:00:00") + "05/01/2004\r\n" + D("20:10:00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, c.log);
    if (!c.marker.empty()) fakes.files.SetFile(kMarker, c.marker);
    EXPECT_EQ(Start(), "");
    if (c.poll) {
      EXPECT_EQ(Poll(true), "");
    }
    EXPECT_EQ(File(kLog), c.after);
    EXPECT_EQ(fakes.files.HasFile(kMarker), c.poll);
  }
}

TEST_F(OwedLines, GetALastTryAtExit) {
  Start();
  fakes.files.LockFile(kLog);
  Poll(true);
  fakes.files.LockFile(kLog, false);
  Exit();  // before the next poll
  EXPECT_EQ(File(kLog), C("21:00:15"));
}

// A connect line still owed when the program closes: one last try, and when
// that fails too, the next start writes it and closes the session.
TEST_F(OwedLines, AnOwedConnectLineOutlivesTheProgram) {
  Start();
  fakes.files.LockFile(kLog);
  Poll(true);  // 21:00:15
  Poll(true);  // 21:00:30
  Exit();
  EXPECT_EQ(File(kLog), "");
  fakes.files.LockFile(kLog, false);
  Start();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// The log held while the link drops and comes back: the second session's
// marker carries the first one's owed disconnect line, so a start after the
// program ends (the last try failing too) writes it.
TEST_F(OwedLines, TheNextSessionsMarkerCarriesAnOwedDisconnectLine) {
  Start();
  Poll(true);  // 21:00:15 C on file
  fakes.files.LockFile(kLog);
  Poll(false);  // 21:00:30 D owed
  Poll(true);   // 21:00:45 C owed behind it
  Exit();       // the last try fails too: the log is still held
  Start();
  fakes.files.LockFile(kLog, false);
  Exit();
  Start();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("21:00:45") + D("21:00:45"));
}

// A look at the log that fails for a moment (a network folder that drops for
// an instant): the append never takes the log for missing and creates it
// anew over the month's lines.
TEST_F(OwedLines, ALogThatCannotBeLookedUpForAMomentIsNeverCreatedAnew) {
  struct Case {
    const char* name;
    FileOp op;
    long code;
  } cases[] = {
      {"its look-up says it is not there", FileOp::Exists, 64},
      {"its open says it is not there", FileOp::Open, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00"));
    Start();
    Poll(true);  // 21:00:15
    fakes.files.FailNext(c.op, c.code, 1, kLog);
    Poll(false);  // 21:00:30
    Poll(false);
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:00") + C("21:00:15") + D("21:00:30"));
  }
}

}  // namespace
