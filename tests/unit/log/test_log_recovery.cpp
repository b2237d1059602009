// Recovery at start: the session a marker left open is closed at its last
// heartbeat, and only that session; what the marker carries goes on file
// first; a second start adds nothing.
#include <gtest/gtest.h>

#include <map>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

const std::string kDec = LogOf("200312");

class Recovery : public LogFixture {
 protected:
  // A start on a marker and the files before it; "<missing>" for no file.
  struct Case {
    const char* name;
    std::string marker;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
  };
  // The files after the start, the marker gone and no error; a second start
  // changes nothing.
  void ExpectRecovery(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Fresh();
      fakes.files.SetFile(kMarker, c.marker);
      for (const auto& [name, text] : c.before) fakes.files.SetFile(name, text);
      for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(Start(), "");
        for (const auto& [name, text] : c.after) EXPECT_EQ(File(name), text) << name;
        EXPECT_FALSE(fakes.files.HasFile(kMarker));
        Exit();
      }
    }
  }
};

// A marker of one line (older versions wrote no connect line) closes the
// session the log leaves open, at the heartbeat; a marker of no month is
// deleted unread.
TEST_F(Recovery, AMarkerOfOneLineClosesTheSessionTheLogLeavesOpen) {
  struct Case {
    const char* name;
    const char* marker;        // null: no marker
    std::string logName;
    const char* logBefore;     // null: no log
    const char* logAfter;      // null: no log
  } cases[] = {
      {"open session closed with the heartbeat", "05/01/2004 21:07:33 - 200401\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n", "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n"},
      // Nothing to close: the marker goes.
      {"month log missing", "05/01/2004 21:07:33 - 200401\r\n", kLog, nullptr, nullptr},
      // A marker of no month names no log: deleted, nothing written.
      {"empty marker", "", "Linkhora .tvx", nullptr, nullptr},
      {"short marker", "05/01/2004 21:07:33 - 20\r\n", "Linkhora 20.tvx", nullptr, nullptr},
      {"later month: the marker's own month", "31/12/2003 23:50:00 - 200312\r\n", kDec,
       "31/12/2003 22:00:00 - Conectado\r\n",
       "31/12/2003 22:00:00 - Conectado\r\n31/12/2003 23:50:00 - Desconectado\r\n"},
      {"disconnect already on file", "05/01/2004 21:07:33 - 200401\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n",
       "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n"},
      {"connect line was never written", "05/01/2004 21:07:33 - 200401\r\n", kLog, "", ""},
      {"garbage marker", "\x01\xFFgarbage\r\nmore", "Linkhora .tvx", nullptr, nullptr},
      {"only the first marker line counts", "05/01/2004 21:07:33 - 200401\r\n06/01/2004 00:00:00 - 200402\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n", "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 21:07:33 - Desconectado\r\n"},
      {"no marker", nullptr, kLog, "05/01/2004 20:00:00 - Conectado\r\n", "05/01/2004 20:00:00 - Conectado\r\n"},
      {"blank line after the connect line (Enter pressed in Notepad)", "05/01/2004 21:07:33 - 200401\r\n", kLog,
       "05/01/2004 20:00:00 - Conectado\r\n\r\n",
       "05/01/2004 20:00:00 - Conectado\r\n\r\n05/01/2004 21:07:33 - Desconectado\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.marker != nullptr) fakes.files.SetFile(kMarker, c.marker);
    if (c.logBefore != nullptr) fakes.files.SetFile(c.logName, c.logBefore);
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(c.logName), c.logAfter != nullptr ? c.logAfter : "<missing>");
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Exit();
    // A second start adds nothing.
    Start();
    EXPECT_EQ(File(c.logName), c.logAfter != nullptr ? c.logAfter : "<missing>");
    Exit();
  }
}

// The marker names the session's connect line, so the next start writes an
// owed connect line and closes the session, wherever the lines belong.
TEST_F(Recovery, AMarkerOfTwoLinesClosesItsSessionAndWritesItsOwedConnectLine) {
  const std::string beat = M("21:07:33") + "\r\n";
  ExpectRecovery({
      {"the connect line was owed", beat + M("21:00:00") + "\r\n", {{kLog, C("20:00:00") + D("20:30:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}}},
      {"no log at all", beat + M("21:00:00") + "\r\n", {}, {{kLog, C("21:00:00") + D("21:07:33")}}},
      {"open session", beat + M("21:00:00") + "\r\n", {{kLog, C("21:00:00")}}, {{kLog, C("21:00:00") + D("21:07:33")}}},
      {"closed already", beat + M("21:00:00") + "\r\n", {{kLog, C("21:00:00") + D("21:07:40")}},
       {{kLog, C("21:00:00") + D("21:07:40")}}},
      {"over the turn of the month, nothing yet in the new one", beat + M("31/12/2003 23:00:00") + "\r\n",
       {{kDec, C("31/12/2003 23:00:00")}}, {{kDec, C("31/12/2003 23:00:00")}, {kLog, D("21:07:33")}}},
      {"over the turn of the month, the connect line owed", beat + M("31/12/2003 23:00:00") + "\r\n", {{kDec, ""}},
       {{kDec, C("31/12/2003 23:00:00")}, {kLog, D("21:07:33")}}},
      {"over the turn of the month, closed already", beat + M("31/12/2003 23:00:00") + "\r\n",
       {{kDec, C("31/12/2003 23:00:00")}, {kLog, D("21:07:40")}},
       {{kDec, C("31/12/2003 23:00:00")}, {kLog, D("21:07:40")}}},
      {"the drop first seen in the new month, closed in its log", M("31/12/2003 23:59:50") + "\r\n",
       {{kDec, C("31/12/2003 23:00:00")}, {kLog, D("01/01/2004 00:00:05") + C("20:00:00")}},
       {{kDec, C("31/12/2003 23:00:00")}, {kLog, D("01/01/2004 00:00:05") + C("20:00:00")}}},
      {"a second line that does not read: as a marker of one line", beat + "05/01/2004 21:00:00 - 2004\r\n",
       {{kLog, C("21:00:00")}}, {{kLog, C("21:00:00") + D("21:07:33")}}},
  });
}

// The lines after the marker's second: owed log lines, and sessions of
// earlier markers still to close. The start writes them in order before it
// closes the marker's own session, and passes over what is on file already.
TEST_F(Recovery, WritesWhatTheMarkerCarriesBeforeItsOwnClose) {
  const std::string head = M("21:07:33") + "\r\n" + M("21:00:00") + "\r\n";
  ExpectRecovery({
      {"an earlier session's owed disconnect line", head + D("20:30:00"), {{kLog, C("20:00:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}}},
      {"the owed line went on file after the marker", head + D("20:30:00"),
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}}},
      {"an owed line of last month goes to last month's log", head + D("31/12/2003 23:50:00"),
       {{kDec, C("31/12/2003 23:00:00")}},
       {{kDec, C("31/12/2003 23:00:00") + D("31/12/2003 23:50:00")}, {kLog, C("21:00:00") + D("21:07:33")}}},
      {"an earlier marker's session still to close", head + M("20:10:00") + " " + M("20:00:00") + "\r\n",
       {{kLog, C("20:00:00")}}, {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:00") + D("21:07:33")}}},
      {"an earlier marker's session whose connect line was owed too",
       head + M("20:10:00") + " " + M("20:00:00") + "\r\n", {},
       {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:00") + D("21:07:33")}}},
      {"an earlier marker of one line", head + M("20:10:00") + "\r\n", {{kLog, C("20:00:00")}},
       {{kLog, C("20:00:00") + D("20:10:00") + C("21:00:00") + D("21:07:33")}}},
      {"lines that are not ours are passed over",
       head + "xx/01/2004 20:30:00 - Desconectado\r\n05/01/2004 20:30:00 - Desconectad0\r\n"
              "05/01/2004 20:30:00 - \\..\\ab\r\n05/01/2004 20:30:00 - 200401 garbage\r\nhello\r\n",
       {{kLog, C("20:00:00") + D("20:30:00")}},
       {{kLog, C("20:00:00") + D("20:30:00") + C("21:00:00") + D("21:07:33")}, {"ab.tvx", "<missing>"}}},
      {"an earlier session whose close has no time that reads", head + "xx/01/2004 20:10:00 - 200401\r\n",
       {{kLog, C("20:00:00")}}, {{kLog, C("20:00:00") + C("21:00:00") + D("21:07:33")}}},
  });
}

// Windows 9x replaces the marker by delete and move: a crash between the two
// leaves only the replacement, which the start takes for the marker. Beside
// a marker, a replacement is one a crash cut short, and goes.
TEST_F(Recovery, AReplacementLeftAloneByACrashIsTakenForTheMarker) {
  const std::string marker = M("21:07:33") + "\r\n" + M("21:00:00") + "\r\n";
  struct Case {
    const char* name;
    bool markerThere;
    std::string replacementText;
  } cases[] = {
      {"only the replacement", false, marker},
      {"the marker and a replacement cut short", true, "05/01/2004 21:07:48 - 2004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("21:00:00"));
    if (c.markerThere) fakes.files.SetFile(kMarker, marker);
    fakes.files.SetFile(kMarkerTemp, c.replacementText);
    EXPECT_EQ(Start(), "");
    EXPECT_EQ(File(kLog), C("21:00:00") + D("21:07:33"));
    EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{kLog});
    Exit();
  }
}

TEST_F(Recovery, ACloseThatCannotBeWrittenKeepsTheMarker) {
  fakes.files.SetFile(kLog, C("20:00:00"));
  fakes.files.SetFile(kMarker, M("21:07:33") + "\r\n");
  fakes.files.LockFile(kLog);
  EXPECT_EQ(Start(), "Linkhora 200401.tvx: error 32");
  EXPECT_TRUE(fakes.files.HasFile(kMarker));
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

// The log held by another program when the program starts after a crash:
// the close is owed, and written once the log is free, though the next
// session's heartbeats replace the marker meanwhile.
TEST_F(Recovery, ACloseOwedAtStartIsWrittenOnceTheLogIsFree) {
  SetCrashedSession(fakes.files);
  fakes.files.LockFile(kLog);
  ASSERT_NE(Start(), "");
  Poll(true);  // 21:00:15
  fakes.files.LockFile(kLog, false);
  Poll(true);
  Poll(false);  // 21:00:45
  EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:45"));
}

// A close carried by a marker runs again after the lines behind it went on
// file: it closes only its own session, never the later one. The marker is
// left behind with its carried items when they are written at a moment it
// is not rewritten: an exit before the next heartbeat, or a heartbeat whose
// rewrite fails once before the program dies.
TEST_F(Recovery, AMarkerLeftBehindClosesOnlyItsOwnSession) {
  enum class End { ExitBeforeTheNextPoll, MarkerRewriteFailsThenKilled };
  for (const End end : {End::ExitBeforeTheNextPoll, End::MarkerRewriteFailsThenKilled}) {
    SCOPED_TRACE(end == End::ExitBeforeTheNextPoll ? "exit" : "marker rewrite fails, then killed");
    Fresh();
    SetCrashedSession(fakes.files);
    fakes.files.LockFile(kLog);
    Start();     // the close of 20:00:00 owed
    Poll(true);  // 21:00:15, its connect line owed
    Poll(true);  // 21:00:30, the marker carries both
    fakes.files.LockFile(kLog, false);
    if (end == End::ExitBeforeTheNextPoll) {
      Exit();  // the last try writes both
    } else {
      fakes.files.FailNext(FileOp::Open, 5, 1, kMarkerTemp);
      Poll(true);  // 21:00:45: both lines on file, the marker not rewritten
      Kill();
    }
    Start();
    // Closed at the marker's heartbeat: the killed program never wrote 21:00:45's.
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00") + C("21:00:15") + D("21:00:30"));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    Exit();
  }
}

// The marker left behind by a crash just after the start had closed its
// session, before it deleted the marker. At the next start the look at the
// log answers "not found" for a moment (a network folder): the close writes
// nothing, the session being on file already.
TEST_F(Recovery, ACloseRunAgainOnALogNotFoundForAMomentWritesNothing) {
  for (int looks : {1, 2}) {
    SCOPED_TRACE(std::to_string(looks) + " looks fail");
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00") + D("20:10:00"));
    fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
    fakes.files.FailNext(FileOp::Open, 2, looks, kLog);
    Start();
    Exit();
    EXPECT_EQ(File(kLog), C("20:00:00") + D("20:10:00"));
  }
}

// A session whose last heartbeat falls in January and whose drop is seen at
// the first poll of February: the disconnect line goes to February's log
// while the marker's month key still says January. The program dies before
// the marker is gone (the flush of the line fails, so it is still owed): the
// next start closes the session in February's log only.
TEST_F(Recovery, ADropSeenInTheNewMonthIsNotClosedAgainInTheOldOne) {
  const std::string feb = LogOf("200402");
  Start();
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 59, 40));
  Poll(true);  // 23:59:55, connect line in January's log
  fakes.files.FailNext(FileOp::Flush, 29, 1, feb);
  Poll(false);  // 00:00:10 on 1 February: the line is in February's log, its flush fails
  ASSERT_EQ(File(feb), D("01/02/2004 00:00:10"));
  Kill();
  Start();
  EXPECT_EQ(File(kLog), C("31/01/2004 23:59:55"));
  EXPECT_EQ(File(feb), D("01/02/2004 00:00:10"));
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
}

// The start's closing line lands but its flush fails, so the close stays
// owed. Its retry finds the line in the file and flushes it before the marker
// goes, so a power cut then keeps it.
TEST_F(Recovery, AClosingLineWhoseFlushFailedIsFlushedByItsRetry) {
  struct Case {
    const char* name;
    std::string log;
    std::string marker;
    long flushError;
    std::string after;
  } cases[] = {
      {"a marker of two lines", C("21:00:00"), M("21:07:33") + "\r\n" + M("21:00:00") + "\r\n", 29,
       C("21:00:00") + D("21:07:33")},
      {"a marker of one line: the retry finds the log closed", C("20:00:00"), M("20:10:00") + "\r\n", 5,
       C("20:00:00") + D("20:10:00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, c.log);
    fakes.files.SetFile(kMarker, c.marker);
    fakes.files.FailNext(FileOp::Flush, c.flushError, 1, kLog);
    Start();  // the closing line written, its flush fails: owed
    ASSERT_EQ(File(kLog), c.after);
    Poll(false);  // the retry finds it; the marker is deleted
    ASSERT_FALSE(fakes.files.HasFile(kMarker));
    fakes.files.PowerCut();
    Kill();
    Start();
    EXPECT_EQ(File(kLog), c.after);
  }
}

}  // namespace
