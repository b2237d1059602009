// The power goes at every file step of a session cycle in turn; each time the
// program starts again on what the disk kept, and the log must still be
// whole: every session there, none twice, none longer than it was.
#include <gtest/gtest.h>

#include <cstdio>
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
  // Connect, two heartbeats, disconnect; a second session, killed after
  // one heartbeat; a start that recovers it. Returns the second of the step
  // in which the power went (a large number when it did not).
  int Cycle() {
    int cut = 1 << 30;
    auto step = [&](int second, auto&& what) {
      if (cut > second) {
        what();
        if (fakes.files.PowerIsOff()) cut = second;
      } else {
        what();  // the program runs on, the disk is dark
      }
    };
    step(0, [&] { CreateMainWindow(); });
    step(15, [&] { Connect(); Poll(); });
    step(30, [&] { Poll(); });
    step(45, [&] { Poll(); });
    step(60, [&] { Disconnect(); Poll(); });
    step(75, [&] { Connect(); Poll(); });
    step(90, [&] { Poll(); });
    Kill();
    Disconnect();
    step(105, [&] {
      ResetLinkhoraModuleState();
      backend.SkipTime(15000);
      CreateMainWindow();
    });
    Kill();
    return cut;
  }
  static int SecondOf(const std::string& stamp) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(stamp.c_str() + 11, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return (h - 21) * 3600 + m * 60 + s;
  }
};

TEST_F(CrashWalk, PowerCutAtEveryFileStep) {
  const Session sessions[] = {{15, 60}, {75, 90}};
  fakes.files.ClearCalls();
  Cycle();
  const std::size_t steps = fakes.files.CallCount();
  ASSERT_GT(steps, 40u);

  for (std::size_t k = 0; k <= steps; ++k) {
    SCOPED_TRACE("power cut before file call " + std::to_string(k));
    for (const auto& n : fakes.files.FileNames()) fakes.files.RemoveFile(n);
    fakes.files.PowerOn();
    backend.SetDateTime(kStart);
    backend.MessageBoxes.clear();
    ResetLinkhoraModuleState();
    Disconnect();
    fakes.files.ClearCalls();
    fakes.files.CutPowerAfter(k);
    const int cut = Cycle();
    if (k < steps) {
      EXPECT_TRUE(fakes.files.PowerIsOff());
    }
    // Start again on what the disk kept.
    fakes.files.PowerOn();
    ResetLinkhoraModuleState();
    CreateMainWindow();
    EXPECT_NO_THROW(FLinkhora->ShowMonthTotals());
    Kill();

    const std::string log = fakes.files.Contents(kLog).value_or("");
    std::istringstream in(log);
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
  }
}

}  // namespace
