// Forms on the real back end (under Wine here): where a window opens and how
// large, against the work area Windows reports, and the frame the form
// library counts against the one Windows draws.
#include <gtest/gtest.h>

#include "vcl/Forms.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Backend.h"

namespace {

TRect Of(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

TEST(Win32Forms, EveryWindowOpensInsideTheWorkArea) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  RECT system;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &system, 0));
  const TRect work = Of(system);
  // One screen here: its work area is the system's.
  EXPECT_EQ(backend.WorkArea(TRect{10, 10, 20, 20}), work);

  struct Case {
    const char* what;
    TFormBorderStyle border;
    TPosition position;
    int left, top, width, height;  // client size
    TRect expected;                // the window; empty: anywhere inside
  } cases[] = {
      // Too large even at the least scale: cut to the work area.
      {"three screens wide and high", bsSingle, poScreenCenter, 0, 0, 3 * work.Width(), 3 * work.Height(), work},
      {"designed off the bottom right", bsNone, poDesigned, work.Right - 100, work.Bottom - 50, 300, 200,
       TRect{work.Right - 300, work.Bottom - 200, work.Right, work.Bottom}},
      {"designed off the top left", bsNone, poDesigned, work.Left - 100, work.Top - 50, 300, 200,
       TRect{work.Left, work.Top, work.Left + 300, work.Top + 200}},
      {"placed by Windows", bsSingle, poDefault, 0, 0, work.Width() / 2, work.Height() / 2, TRect{}},
  };
  TApplication app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* form = new TForm(&app);
    form->BorderStyle = c.border;
    form->Position = c.position;
    form->SetBounds(c.left, c.top, c.width, c.height);
    form->Show();
    auto hwnd = static_cast<HWND>(form->Handle);
    ASSERT_NE(hwnd, nullptr);
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    EXPECT_GE(window.left, work.Left);
    EXPECT_GE(window.top, work.Top);
    EXPECT_LE(window.right, work.Right);
    EXPECT_LE(window.bottom, work.Bottom);
    if (c.expected.Width() > 0) EXPECT_EQ(Of(window), c.expected);
    // The form knows its window as Windows has it.
    EXPECT_EQ(form->WindowRect(), Of(window));
    EXPECT_EQ(form->Width(), client.right);
    EXPECT_EQ(form->Height(), client.bottom);
    TComponent::Free(form);
  }
}

}  // namespace
