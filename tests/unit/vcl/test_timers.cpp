#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"

namespace {

class Timers : public ::testing::Test {
 protected:
  headless::THeadlessBackend backend;
  TApplication app;
  std::vector<std::string> log;

  TTimer* MakeTimer(const char* name, std::uint32_t interval) {
    auto* t = new TTimer(&app);
    t->Name = name;
    t->SetInterval(interval);
    handlers.push_back([this](TObject* s) {
      log.push_back(static_cast<TComponent*>(s)->Name + "@" + std::to_string(backend.ElapsedMs()));
    });
    return t;
  }
  void Bind(TTimer* t) { t->SetOnTimer(TNotifyEvent::Of(&handlers.back())); }
  std::vector<std::function<void(TObject*)>> handlers = [] {
    std::vector<std::function<void(TObject*)>> v;
    v.reserve(16);
    return v;
  }();
};

TEST_F(Timers, DueTicksFireInOrderOneAtATime) {
  TTimer* slow = MakeTimer("slow", 1000);
  Bind(slow);
  TTimer* fast = MakeTimer("fast", 400);
  Bind(fast);
  backend.AdvanceTime(1200);
  EXPECT_EQ(log, (std::vector<std::string>{"fast@400", "fast@800", "slow@1000", "fast@1200"}));
  EXPECT_EQ(backend.ElapsedMs(), 1200u);
}

TEST_F(Timers, OnlyEnabledTimersWithAHandlerAndAnIntervalRun) {
  TTimer* t = MakeTimer("t", 100);
  backend.AdvanceTime(500);
  EXPECT_TRUE(log.empty());  // no handler yet
  Bind(t);
  t->SetEnabled(false);
  backend.AdvanceTime(500);
  EXPECT_TRUE(log.empty());
  t->SetEnabled(true);  // counts from now
  backend.AdvanceTime(150);
  EXPECT_EQ(log, std::vector<std::string>{"t@1100"});
  t->SetInterval(0);
  backend.AdvanceTime(1000);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Timers, ChangingTheIntervalRestartsTheCount) {
  TTimer* t = MakeTimer("t", 1000);
  Bind(t);
  backend.AdvanceTime(900);
  t->SetInterval(500);
  backend.AdvanceTime(400);
  EXPECT_TRUE(log.empty());
  backend.AdvanceTime(100);
  EXPECT_EQ(log, std::vector<std::string>{"t@1400"});
}

TEST_F(Timers, ProcessMessagesInsideATickRunsOtherDueTicksNested) {
  TTimer* outer = MakeTimer("outer", 1000);
  TTimer* inner = MakeTimer("inner", 1500);
  Bind(inner);
  int depth = 0;
  std::vector<int> depths;
  auto tick = [&](TObject*) {
    ++depth;
    depths.push_back(depth);
    backend.SkipTime(600);  // a slow read: another tick falls due meanwhile
    Application->ProcessMessages();
    --depth;
  };
  outer->SetOnTimer(TNotifyEvent::Of(&tick));
  backend.AdvanceTime(1000);
  EXPECT_EQ(log, std::vector<std::string>{"inner@1600"});
  EXPECT_EQ(backend.ProcessMessagesCalls, 1);
  EXPECT_EQ(depths, std::vector<int>{1});
}

TEST_F(Timers, AHandlerThatDisablesItsTimerStopsIt) {
  TTimer* t = MakeTimer("t", 100);
  auto once = [&](TObject*) {
    log.push_back("tick");
    t->SetEnabled(false);
  };
  t->SetOnTimer(TNotifyEvent::Of(&once));
  backend.AdvanceTime(1000);
  EXPECT_EQ(log.size(), 1u);
}

TEST(TrayIcon, AnimationRunsThroughTheFramesAndRestartsOnEverySwitch) {
  headless::THeadlessBackend backend;
  TApplication app;
  TRxTrayIcon tray(nullptr);
  std::vector<int> frames;
  for (int i = 0; i < 31; ++i) frames.push_back(200 + i);
  tray.SetIcon(100);
  tray.SetIcons(frames);
  tray.SetHint("Linkhora");
  tray.SetActive(true);
  EXPECT_TRUE(backend.TrayPresent());
  EXPECT_EQ(backend.TrayHistory.back().Icon, 100);

  tray.SetAnimated(true);
  EXPECT_EQ(tray.CurrentIcon(), 200);  // frame 0 at once
  backend.AdvanceTime(200 * 7);
  EXPECT_EQ(tray.Frame(), 7);
  backend.AdvanceTime(200 * 24);
  EXPECT_EQ(tray.Frame(), 0);  // 30 wraps to 0
  backend.AdvanceTime(200 * 5);
  EXPECT_EQ(tray.Frame(), 5);

  tray.SetAnimated(false);
  EXPECT_EQ(tray.CurrentIcon(), 100);
  backend.AdvanceTime(1000);
  EXPECT_EQ(backend.TrayHistory.back().Icon, 100);

  backend.AdvanceTime(100);
  tray.SetAnimated(true);
  EXPECT_EQ(tray.CurrentIcon(), 200);
  backend.AdvanceTime(199);
  EXPECT_EQ(tray.Frame(), 0);
  backend.AdvanceTime(1);
  EXPECT_EQ(tray.Frame(), 1);
}

TEST(TrayIcon, TipShowsAtMost63Characters) {
  headless::THeadlessBackend backend;
  TRxTrayIcon tray(nullptr);
  tray.SetActive(true);
  tray.SetHint(std::string(70, 'x'));
  EXPECT_EQ(tray.Hint().size(), 70u);
  EXPECT_EQ(backend.TrayHistory.back().Tip, std::string(63, 'x'));
}

TEST(TrayIcon, RightButtonOpensTheMenuAndDoubleClickFires) {
  headless::THeadlessBackend backend;
  TApplication app;
  TPopupMenu menu(nullptr);
  menu.Name = "PopupMenu1";
  TRxTrayIcon tray(nullptr);
  int clicks = 0;
  auto dbl = [&](TObject*) { ++clicks; };
  tray.SetOnDblClick(TNotifyEvent::Of(&dbl));
  tray.RightButtonUp(10, 10);
  EXPECT_TRUE(backend.Popups.empty());  // no menu assigned
  tray.SetPopupMenu(&menu);
  tray.RightButtonUp(10, 10);
  EXPECT_EQ(backend.Popups, std::vector<std::string>{"PopupMenu1"});
  tray.DblClick();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
