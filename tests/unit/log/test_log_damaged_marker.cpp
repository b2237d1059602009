// Markers that tell no time to close their session at, or a time the clock
// could not have reached yet: the log is never given a line it cannot trust,
// and the user hears of a session left open.
#include <gtest/gtest.h>

#include "LogFixture.h"

namespace {

using namespace apptest;

class DamagedMarker : public LogFixture {};

TEST_F(DamagedMarker, IsDeletedAndTheSessionLeftOpenIsNamed) {
  const std::string told = "O arquivo Linkhora Conectado.tvx estava danificado e foi apagado; a sess\xE3o conectada em "
                           "05/01/2004 20:00:00 ficou sem hor\xE1rio de desconex\xE3o no registro";
  struct Case {
    const char* name;
    std::string marker;
    std::string log;
    std::string error;  // what the start says; the log stays as it was
  } cases[] = {
      {"cut short in its stamp", "05/01/2004 20:1", C("20:00:00"), told},
      {"cut short, the log closed", "05/01/2004 20:1", C("20:00:00") + D("20:10:00"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, c.log);
    fakes.files.SetFile(kMarker, c.marker);
    EXPECT_EQ(Start(), c.error);
    EXPECT_EQ(File(kLog), c.log);
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
    // Said once: the polls after it go through.
    EXPECT_EQ(Poll(false), "");
  }
}

// A clock that ran ahead wrote the heartbeat: it is taken as the present,
// never as a month log of its own far away.
TEST_F(DamagedMarker, AHeartbeatFromTheFutureIsTakenAsThePresent) {
  struct Case {
    const char* name;
    std::string marker;
  } cases[] = {
      {"two lines", "16/12/2099 10:00:15 - 209912\r\n" + M("20:00:00") + "\r\n"},
      {"one line", "16/12/2099 10:00:15 - 209912\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    fakes.files.SetFile(kLog, C("20:00:00"));
    fakes.files.SetFile(LogOf("209912"), C("16/12/2099 09:00:00"));
    fakes.files.SetFile(kMarker, c.marker);
    Start();
    EXPECT_EQ(File(kLog), C("20:00:00") + D("21:00:00"));
    EXPECT_EQ(File(LogOf("209912")), C("16/12/2099 09:00:00"));
    EXPECT_FALSE(fakes.files.HasFile(kMarker));
  }
}

}  // namespace
