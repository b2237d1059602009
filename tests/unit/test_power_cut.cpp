// The machine loses power during a session. What the polls wrote must be on
// the disk by then, not only handed to the file system, so that the next
// start finds the connect line and the last heartbeat and closes the session.
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";

class PowerCut : public AppFixture {
 protected:
  // The disk keeps what was flushed; the process is gone with its state.
  void CutThePower() {
    fakes.files.PowerCut();
    Exit();
  }
};

TEST_F(PowerCut, ASessionSurvivesAndTheNextStartClosesIt) {
  CreateMainWindow();
  Connect();
  Poll();  // 21:00:15 connect line and marker
  Poll();  // 21:00:30 heartbeat
  CutThePower();
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:15 - Conectado\r\n");
  // The heartbeat, then the session's connect stamp.
  EXPECT_EQ(File(kMarker), "05/01/2004 21:00:30 - 200401\r\n05/01/2004 21:00:15 - 200401\r\n");

  CreateMainWindow();  // the recovery closes the session with the heartbeat
  CutThePower();
  EXPECT_EQ(File(kLog), "05/01/2004 21:00:15 - Conectado\r\n05/01/2004 21:00:30 - Desconectado\r\n");
  EXPECT_EQ(File(kMarker), "<missing>");

  CreateMainWindow();
  Poll();  // 21:00:45 a new session
  Disconnect();
  Poll();  // 21:01:00 it ends
  CutThePower();
  EXPECT_EQ(File(kLog),
            "05/01/2004 21:00:15 - Conectado\r\n05/01/2004 21:00:30 - Desconectado\r\n"
            "05/01/2004 21:00:45 - Conectado\r\n05/01/2004 21:01:00 - Desconectado\r\n");
  EXPECT_EQ(File(kMarker), "<missing>");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
