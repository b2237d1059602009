// A window shown later than it was made opens inside the work area the
// screen has when it is shown, not the one it had when it was made.
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using apptest::AppFixture;

class ShownLater : public AppFixture {
 protected:
  void SetUp() override { backend.ScreenWorkArea = kRoomy; }
  void CloseAll() {
    TComponent::Free(FHistorico);
    TComponent::Free(FVelocidade);
    TComponent::Free(FLinkhora);
    FHistorico = nullptr;
    FVelocidade = nullptr;
    FLinkhora = nullptr;
    ResetLinkhoraModuleState();
  }
  static constexpr TRect kRoomy{0, 0, 8000, 8000};
};

// The history is made at start; the work area shrank before it is opened.
TEST_F(ShownLater, AfterTheWorkAreaShrankAWindowOpensInsideIt) {
  struct Case {
    int dpi;
    TRect work;
  } cases[] = {
      {96, {0, 0, 640, 452}},
      {144, {0, 0, 1024, 740}},
      {96, {-640, 0, 0, 452}},  // a screen left of the primary
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " on " << c.work.Width() << " x " << c.work.Height());
    backend.ScreenDpi = c.dpi;
    // What it takes when made on the small work area.
    backend.ScreenWorkArea = c.work;
    CreateMainWindow();
    CreateHistory();
    const int fitted = FHistorico->PixelsPerInch();
    CloseAll();
    backend.ScreenWorkArea = kRoomy;
    CreateMainWindow();
    CreateHistory();
    backend.ScreenWorkArea = c.work;
    FLinkhora->RxSpeedButton7->Click();
    ASSERT_TRUE(FHistorico->Visible());
    const TRect window = FHistorico->WindowRect();
    EXPECT_LE(window.Width(), c.work.Width());
    EXPECT_LE(window.Height(), c.work.Height());
    EXPECT_EQ(FHistorico->PixelsPerInch(), fitted);
    CloseAll();
  }
}

}  // namespace
