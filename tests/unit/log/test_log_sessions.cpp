// Sessions and polls: the connect line at the first poll that sees a link,
// the heartbeat in the marker while it lasts, the disconnect line at the
// first poll that does not.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;
using winapi::fakes::FileOp;

class Sessions : public LogFixture {};

TEST_F(Sessions, ASessionOpensAtTheFirstPollThatSeesALinkAndClosesAtTheFirstThatDoesNot) {
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(Poll(false), "");  // 21:00:15, nothing listed
  EXPECT_EQ(File(kLog), "<missing>");

  EXPECT_EQ(Poll(true), "");  // 21:00:30
  EXPECT_EQ(File(kLog), C("21:00:30"));
  // The heartbeat, then the session's connect stamp.
  EXPECT_EQ(File(kMarker), M("21:00:30") + "\r\n" + M("21:00:30") + "\r\n");

  EXPECT_EQ(Poll(true), "");  // 21:00:45: heartbeat only
  EXPECT_EQ(File(kLog), C("21:00:30"));
  EXPECT_EQ(File(kMarker), M("21:00:45") + "\r\n" + M("21:00:30") + "\r\n");

  EXPECT_EQ(Poll(false), "");  // 21:01:00
  EXPECT_EQ(File(kLog), C("21:00:30") + D("21:01:00"));
  EXPECT_EQ(File(kMarker), "<missing>");

  EXPECT_EQ(Poll(false), "");  // nothing more happens while nothing is listed
  EXPECT_EQ(File(kLog).size(), 31u + 2 + 34 + 2);
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

TEST_F(Sessions, ASessionOverTheTurnOfTheMonthClosesInTheNewMonthsLog) {
  Start();
  backend.SetDateTime(EncodeDateTime(2004, 1, 31, 23, 59, 40));
  Poll(true);  // 23:59:55
  Poll(true);  // 00:00:10 in February
  EXPECT_EQ(File(kMarker), M("01/02/2004 00:00:10") + "\r\n" + M("31/01/2004 23:59:55") + "\r\n");
  Poll(false);
  EXPECT_EQ(File(kLog), C("31/01/2004 23:59:55"));
  EXPECT_EQ(File(LogOf("200402")), D("01/02/2004 00:00:25"));
}

TEST_F(Sessions, RegionalSeparatorsShapeEveryLine) {
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  Start();
  Poll(true);
  EXPECT_EQ(File(kLog), "05-01-2004 21.00.15 - Conectado\r\n");
  const std::string marker = File(kMarker);
  EXPECT_EQ(marker, "05-01-2004 21.00.15 - 200401\r\n05-01-2004 21.00.15 - 200401\r\n");
  EXPECT_EQ(marker.substr(0, 19), "05-01-2004 21.00.15");
  EXPECT_EQ(marker.substr(22, 6), "200401");
}

TEST_F(Sessions, ADeletedMonthLogIsCreatedAgainByTheDisconnect) {
  Start();
  Poll(true);
  fakes.files.RemoveFile(kLog);
  Poll(false);
  EXPECT_EQ(File(kLog), D("21:00:30"));
}

}  // namespace
