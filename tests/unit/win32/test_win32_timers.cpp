// Timers on the real back end (under Wine here): the nesting that the
// headless back end models for the NT statistics read, which pumps messages
// while another timer falls due.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Backend.h"

namespace {

TEST(Win32Timers, ProcessMessagesInsideATickRunsOtherDueTicksNested) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  // Timers tick on a window: without a display Wine makes none.
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  TApplication app;
  std::vector<std::string> log;
  int depth = 0;
  std::vector<int> depths;

  TTimer& outer = *new TTimer(&app);
  TTimer& inner = *new TTimer(&app);
  TTimer& guard = *new TTimer(&app);
  // Only the outer tick pumps: the inner one starts inside it, so it can
  // fall due nowhere else however late the outer tick comes.
  inner.SetEnabled(false);
  inner.SetInterval(50);
  std::function<void(TObject*)> innerTick = [&](TObject*) {
    log.push_back("inner at depth " + std::to_string(depth));
    inner.SetEnabled(false);
  };
  inner.SetOnTimer(TNotifyEvent::Of(&innerTick));

  outer.SetInterval(100);
  std::function<void(TObject*)> outerTick = [&](TObject*) {
    ++depth;
    depths.push_back(depth);
    outer.SetEnabled(false);
    inner.SetEnabled(true);
    // A slow read: the inner tick falls due meanwhile.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 200) Sleep(10);
    log.push_back("pump");
    Application->ProcessMessages();
    log.push_back("pumped");
    --depth;
    Application->Terminate();
  };
  outer.SetOnTimer(TNotifyEvent::Of(&outerTick));

  // A bound for the whole run, not part of what is checked.
  guard.SetInterval(20000);
  std::function<void(TObject*)> timeUp = [&](TObject*) {
    log.push_back("time up");
    Application->Terminate();
  };
  guard.SetOnTimer(TNotifyEvent::Of(&timeUp));

  app.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"pump", "inner at depth 1", "pumped"}));
  EXPECT_EQ(depths, std::vector<int>{1});
}

}  // namespace
