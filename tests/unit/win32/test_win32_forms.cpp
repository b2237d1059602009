// Forms on the real back end (under Wine here): where a window opens and how
// large, against the work area Windows reports, and the frame the form
// library counts against the one Windows draws.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/RemoteMemory.h"
#include "vcl/Forms.h"
#include "vcl/ListView.h"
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

// The end-to-end probe finds a control by its component name, read from the
// program's memory where the back end keeps it (tests/e2e/RemoteMemory.h):
// this pins what the probe reads to that place, for each kind of window.
TEST(Win32Forms, TheProbeReadsTheComponentNameOfEveryKindOfControl) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  TApplication app;
  auto* form = new TForm(&app);
  form->Name = "FProbe";
  form->SetClientSize(400, 300);
  auto* box = Place<TGroupBox>(form, form, "GroupBox1", "Caixa", 200, 150, 150, 100);
  auto* list = Place<TListView>(form, form, "ListView2", "", 0, 150, 190, 100);
  const std::vector<TControl*> controls{
      form,
      Place<TPanel>(form, form, "Panel1", "", 0, 0, 100, 40),
      Place<TLabel>(form, box, "Label12", "Minuto(s):", 10, 20),
      Place<TBitBtn>(form, form, "BitBtn1", "OK", 110, 0, 80, 25),
      Place<TEdit>(form, form, "Edit1", "40", 200, 0, 80, 21),
      Place<TRxSpeedButton>(form, form, "RxSpeedButton7", "H", 290, 0, 40, 40),
      box,
      list,
      // Longer than a short string keeps inside itself.
      Place<TPanel>(form, form, "PanelWithAVeryLongName", "", 0, 50, 100, 40),
  };
  form->Show();
  app.ProcessMessages();
  TRemoteProcess self(static_cast<HWND>(form->Handle));
  ASSERT_TRUE(self.Ok());
  for (TControl* c : controls) {
    ASSERT_NE(c->Handle, nullptr) << c->Name;
    EXPECT_EQ(ComponentName(self, static_cast<HWND>(c->Handle)), c->Name);
  }
  // A window of Windows' own inside a control has no name.
  HWND header = reinterpret_cast<HWND>(SendMessageA(static_cast<HWND>(list->Handle), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(ComponentName(self, header), "");
  TComponent::Free(form);
}

}  // namespace
