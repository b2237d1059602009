// The power goes at every file step of a session cycle in turn; each time the
// program starts again on what the disk kept, and the log must still be
// whole: every session there, none twice, none longer than it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;

const char* const kLog = "Linkhora 200401.tvx";
const char* const kMarker = "Linkhora Conectado.tvx";

class CrashWalk : public AppFixture {
 protected:
  struct Session {
    int start, end;  // seconds after 21:00:00: the connect poll, the last poll that saw it
  };
  struct Step {
    int second;
    std::function<void()> what;
  };

  // Runs the steps; returns the second of the step in which the power went
  // (a large number when it did not). After it the program runs on, the
  // disk dark.
  int Cycle(const std::vector<Step>& steps) {
    int cut = 1 << 30;
    for (const Step& step : steps) {
      step.what();
      if (cut > step.second && fakes.files.PowerIsOff()) cut = step.second;
    }
    return cut;
  }

  static int SecondOf(const std::string& stamp) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(stamp.c_str() + 11, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return (h - 21) * 3600 + m * 60 + s;
  }

  // Cuts the power before each file call of the cycle in turn, starts again
  // on what the disk kept, and checks the log: the lines `before` it began
  // with, then every session that began before the cut, once, closed no
  // later than it ended and no earlier than its last heartbeat.
  void Walk(const std::function<void()>& setUp, const std::function<std::vector<Step>()>& steps,
            const std::string& before, const std::vector<Session>& sessions) {
    setUp();
    fakes.files.ClearCalls();
    Cycle(steps());
    const std::size_t calls = fakes.files.CallCount();
    ASSERT_GT(calls, 20u);

    for (std::size_t k = 0; k <= calls; ++k) {
      SCOPED_TRACE("power cut before file call " + std::to_string(k));
      Fresh();
      setUp();
      fakes.files.ClearCalls();
      fakes.files.CutPowerAfter(k);
      const int cut = Cycle(steps());
      if (k < calls) {
        EXPECT_TRUE(fakes.files.PowerIsOff());
      }
      // Start again on what the disk kept.
      fakes.files.PowerOn();
      fakes.files.LockFile(kLog, false);
      ResetLinkhoraModuleState();
      CreateMainWindow();
      EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
      Kill();

      const std::string log = fakes.files.Contents(kLog).value_or("");
      ASSERT_EQ(log.substr(0, before.size()), before);
      std::istringstream in(log.substr(before.size()));
      std::vector<std::string> lines;
      for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << log;
        line.pop_back();
        lines.push_back(line);
      }
      std::set<std::string> distinct(lines.begin(), lines.end());
      EXPECT_EQ(distinct.size(), lines.size()) << "a line twice:\n" << log;
      ASSERT_EQ(lines.size() % 2, 0u) << log;
      std::set<int> logged;
      for (std::size_t i = 0; i < lines.size(); i += 2) {
        ASSERT_EQ(lines[i].size(), 31u) << log;
        ASSERT_EQ(lines[i].substr(19), " - Conectado") << log;
        ASSERT_EQ(lines[i + 1].size(), 34u) << log;
        ASSERT_EQ(lines[i + 1].substr(19), " - Desconectado") << log;
        const int from = SecondOf(lines[i]);
        const int to = SecondOf(lines[i + 1]);
        bool known = false;
        for (const Session& s : sessions) {
          if (s.start != from) continue;
          known = true;
          logged.insert(from);
          EXPECT_LE(to, s.end) << log;  // never longer than it was
          EXPECT_GE(to, std::min(s.end, cut) - 15) << log;  // nothing lost beyond one heartbeat
        }
        EXPECT_TRUE(known) << "a session that never was:\n" << log;
      }
      for (const Session& s : sessions)
        if (s.start < cut) {
          EXPECT_EQ(logged.count(s.start), 1u) << "session at " << s.start << " lost:\n" << log;
        }
      EXPECT_FALSE(fakes.files.HasFile(kMarker)) << *fakes.files.Contents(kMarker);
      EXPECT_EQ(fakes.files.OpenHandles(), 0u);
      if (HasFailure()) return;
    }
  }
};

// Connect, two heartbeats, disconnect; a second session, killed after one
// heartbeat; a start that recovers it.
TEST_F(CrashWalk, PowerCutAtEveryFileStep) {
  auto steps = [this] {
    return std::vector<Step>{
        {0, [this] { CreateMainWindow(); }},
        {15, [this] { Connect(); Poll(); }},
        {30, [this] { Poll(); }},
        {45, [this] { Poll(); }},
        {60, [this] { Disconnect(); Poll(); }},
        {75, [this] { Connect(); Poll(); }},
        {90, [this] { Poll(); }},
        {105,
         [this] {
           Kill();
           Disconnect();
           backend.SkipTime(15000);
           CreateMainWindow();
           Kill();
         }},
    };
  };
  Walk([] {}, steps, "", {{15, 60}, {75, 90}});
}

// A crashed session found at a start while the log is held: its close is
// owed, a new session carries it in its marker, the log frees up, and the
// program is closed during the session. The crashed session closes at its
// own heartbeat, never twice, and the new one is whole.
TEST_F(CrashWalk, PowerCutAtEveryFileStepWhileAStartsCloseIsOwed) {
  const std::string crashed = "05/01/2004 20:00:00 - Conectado\r\n";
  auto setUp = [this, crashed] {
    fakes.files.SetFile(kLog, crashed);
    fakes.files.SetFile(kMarker, "05/01/2004 20:10:00 - 200401\r\n05/01/2004 20:00:00 - 200401\r\n");
    fakes.files.LockFile(kLog);
  };
  auto steps = [this] {
    return std::vector<Step>{
        {0, [this] { CreateMainWindow(); }},
        {15, [this] { Connect(); Poll(); }},
        {30, [this] { Poll(); }},
        {45, [this] { fakes.files.LockFile(kLog, false); Poll(); }},
        {60, [this] { Poll(); }},
        {61, [this] { Exit(); }},
        {75,
         [this] {
           Disconnect();
           backend.SkipTime(15000);
           CreateMainWindow();
           Kill();
         }},
    };
  };
  Walk(setUp, steps, crashed + "05/01/2004 20:10:00 - Desconectado\r\n", {{15, 60}});
}

}  // namespace
