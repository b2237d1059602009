// The marker, "Linkhora Conectado.tvx": written at each heartbeat through a
// temporary file, carrying what the log is owed, kept until every line of
// its session is on file; and what a start makes of each of its lines.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

class Marker : public LogFixture {};

TEST_F(Marker, IsReplacedThroughATemporaryFile) {
  Start();
  fakes.files.SetFile(kMarker, "a much longer line than a marker line\r\nand a second one\r\n");
  Poll(true);
  EXPECT_EQ(File(kMarker), M("21:00:15") + "\r\n" + M("21:00:15") + "\r\n");
  EXPECT_EQ(fakes.files.FileNames(), (std::vector<std::string>{kLog, kMarker}));
  bool renamed = false;
  for (const auto& call : fakes.files.Calls())
    if (call.op == FileOp::Rename && call.to == kMarker) renamed = true;
  EXPECT_TRUE(renamed);
}

TEST_F(Marker, StaysUntilTheDisconnectLineIsOnFile) {
  Start();
  Poll(true);
  fakes.files.LockFile(kLog);
  Poll(false);  // 21:00:30: disconnect owed
  EXPECT_TRUE(fakes.files.HasFile(kMarker));
  Poll(false);  // still locked
  EXPECT_TRUE(fakes.files.HasFile(kMarker));
  fakes.files.LockFile(kLog, false);
  Poll(false);
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30"));
}

// While a session is open, the marker also carries what the log is still
// owed, so a crash or an exit loses none of it.
TEST_F(Marker, CarriesWhatIsOwed) {
  Start();
  Poll(true);  // 21:00:15 on file
  fakes.files.LockFile(kLog);
  Poll(false);  // 21:00:30 owed
  Poll(true);   // 21:00:45 owed behind it
  Poll(true);
  EXPECT_EQ(File(kMarker), M("21:01:00") + "\r\n" + M("21:00:45") + "\r\n" + D("21:00:30") + C("21:00:45"));
  fakes.files.LockFile(kLog, false);
  Poll(true);
  EXPECT_EQ(File(kMarker), M("21:01:15") + "\r\n" + M("21:00:45") + "\r\n");
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:30") + C("21:00:45"));
}

// The heartbeat failing stops nothing else: the session opens with its own
// stamp, and the marker comes at the first poll that can write it.
TEST_F(Marker, AFailedWriteStopsNothingElse) {
  Start();
  fakes.files.FailNext(FileOp::Rename, winapi::kErrorAccessDenied, 3);  // two heartbeats, one retry
  EXPECT_EQ(Poll(true), "Linkhora Conectado.tvx: error 5");
  EXPECT_EQ(Poll(true), "Linkhora Conectado.tvx: error 5");
  EXPECT_TRUE(Log().SessionOpen());
  EXPECT_EQ(File(kLog), C("21:00:15"));
  EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{kLog});  // no temporary left behind
  EXPECT_EQ(Poll(true), "");
  EXPECT_EQ(File(kMarker), M("21:00:45") + "\r\n" + M("21:00:15") + "\r\n");
}

// The marker's write fails once at the session's first heartbeat (another
// program had it open a moment), and the program is closed before the next
// poll: the exit writes the marker, so the next start closes the session.
TEST_F(Marker, AnExitWritesTheMarkerAFailedHeartbeatCouldNot) {
  Start();
  fakes.files.FailNext(FileOp::Open, 5, 1, kMarkerTemp);
  Poll(true);  // 21:00:15: the connect line on file, the marker not written
  Exit();
  Start();
  Exit();
  EXPECT_EQ(File(kLog), C("21:00:15") + D("21:00:15"));
}

// A session's one heartbeat fails to write the marker while the log is
// held, the session ends, and the program is closed with the log still
// held: the exit writes a marker that names the two owed lines, and the next
// start writes them.
TEST_F(Marker, AnExitNamesTheOwedLinesOfASessionItsHeartbeatCouldNot) {
  fakes.files.LockFile(kLog);
  Start();
  fakes.files.FailNext(FileOp::Open, 32, 1, kMarkerTemp);
  Poll(true);   // 21:00:15: the marker not written, the connect line owed
  Poll(false);  // 21:00:30: the disconnect line owed
  Exit();
  fakes.files.LockFile(kLog, false);
  Start();
  Exit();
  EXPECT_NE(File(kLog).find(C("21:00:15")), std::string::npos) << File(kLog);
}

// ---------------------------------------------------------------- what a start reads in a marker

class MarkerLines : public LogFixture {};

// A first line that names no month: a byte-order mark an editor put in front
// is passed over, and a damaged first line leaves the second line to name
// the session and the lines after it to be written.
TEST_F(MarkerLines, AMarkerWhoseFirstLineNamesNoMonthIsReadByItsOtherLines) {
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
    Start();
    EXPECT_EQ(File(kLog), c.after);
    Exit();
  }
}

// A heartbeat line whose month key is not its stamp's month: the close goes
// to the stamp's month, never to a log the key names.
TEST_F(MarkerLines, TheCloseGoesToItsStampsMonthWhateverTheKeySays) {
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
    Start();
    EXPECT_EQ(File(LogOf("199912")), "<missing>");
    EXPECT_EQ(File(kLog).substr(0, C("21:00:00").size() + D("21:07:33").size()), C("21:00:00") + D("21:07:33"));
    Exit();
  }
}

// A heartbeat stamp that does not read never goes into the log, where every
// later read of the month would stop on it.
TEST_F(MarkerLines, AnUnreadableHeartbeatStampIsNeverWritten) {
  struct Case {
    const char* name;
    std::string marker;
  } cases[] = {
      {"a marker of one line", "xx/01/2004 20:10:00 - 200401\r\n"},
      {"a marker of two lines", "xx/01/2004 20:10:00 - 200401\r\n" + M("20:00:00") + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(kMarker, c.marker);
    Start();
    EXPECT_EQ(File(kLog).find("xx/"), std::string::npos) << File(kLog);
    ExpectLogReads();
  }
}

// A second line that is not a connect line of its own month is no connect
// line at all: the marker is read as a marker of one line.
TEST_F(MarkerLines, AGarbledSecondLineIsReadAsAMarkerOfOneLine) {
  struct Case {
    const char* name;
    std::string startLine;
  } cases[] = {
      {"garbage in the stamp", "xx/01/2004 21:00:00 - 200401"},
      {"the key of another month than the stamp's", "05/01/2004 21:00:00 - 199912"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00") + D("20:30:00"));
    fakes.files.SetFile(kMarker, M("21:07:33") + "\r\n" + c.startLine + "\r\n");
    Start();
    // As a marker of one line: the log ends with a disconnect line, nothing to close.
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:30:00"));
    EXPECT_EQ(File(LogOf("199912")), "<missing>");
    ExpectLogReads();
  }
}

// A month key that is no month names no log: nothing is written anywhere,
// the marker goes, and nothing is shown.
TEST_F(MarkerLines, AMonthKeyThatIsNoMonthWritesNowhere) {
  struct Case {
    const char* name;
    std::string marker;
    std::vector<std::string> others;  // files that must stay as they are
  } cases[] = {
      {"a month key that is a path", "05/01/2004 21:07:33 - \\..\\ab\r\n", {"..\\ab.tvx", "Linkhora \\..\\ab.tvx"}},
      {"a month key with letters", "05/01/2004 21:07:33 - 2004ab\r\n", {"Linkhora 2004ab.tvx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kMarker, c.marker);
    for (const auto& name : c.others) fakes.files.SetFile(name, C("20:00:00"));
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kMarker), "<missing>");
    for (const auto& name : c.others) EXPECT_EQ(File(name), C("20:00:00")) << name;
    Exit();
  }
}

}  // namespace
