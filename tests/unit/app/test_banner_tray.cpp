// The banner marquee and the tray animation tell the back end only of what
// shows: one letter per tick, a tray picture only when it differs.
#include <gtest/gtest.h>

#include <vector>

#include "AppFixture.h"
#include "res/resource.h"

namespace {

using namespace apptest;

class BannerAndTray : public AppFixture {
 protected:
  BannerAndTray() { CreateMainWindow(); }
};

TEST_F(BannerAndTray, EachMarqueeTickChangesTheToggledLetterAlone) {
  FLinkhora->RxTrayIcon1->DblClick();
  // Over two passes every letter is shown and hidden twice; nothing else
  // on the window changes.
  for (int tick = 0; tick < 120; ++tick) {
    TLabel* letter = FLinkhora->Letters[tick % 30];
    backend.ControlChanges.clear();
    backend.AdvanceTime(100);
    EXPECT_EQ(backend.ControlChanges, (std::map<const TControl*, int>{{letter, 1}})) << "tick " << tick;
  }
}

TEST_F(BannerAndTray, TheAnimationSetsAFrameOnlyWhenItsPictureChanges) {
  FLinkhora->RxTrayIcon1->SetAnimated(true);
  std::vector<int> pictures{FLinkhora->RxTrayIcon1->CurrentIcon()};
  backend.TrayChanges = 0;
  // Two cycles of 31 frames: the eye closes and opens once in each.
  for (int frame = 0; frame < 62; ++frame) {
    const int before = backend.TrayChanges;
    backend.AdvanceTime(200);
    if (backend.TrayChanges != before) pictures.push_back(FLinkhora->RxTrayIcon1->CurrentIcon());
  }
  const std::vector<int> wink{IDI_TRAY_HALF, IDI_TRAY_NEARLY, IDI_TRAY_CLOSED, IDI_TRAY_NEARLY, IDI_TRAY_HALF,
                              IDI_TRAY_OPEN};
  std::vector<int> expected{IDI_TRAY_OPEN};
  for (int cycle = 0; cycle < 2; ++cycle) expected.insert(expected.end(), wink.begin(), wink.end());
  EXPECT_EQ(pictures, expected);
  EXPECT_EQ(backend.TrayChanges, 12);
  EXPECT_EQ(backend.TrayHistory.back().Icon, IDI_TRAY_OPEN);
}

}  // namespace
