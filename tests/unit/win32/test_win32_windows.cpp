// Windows on the real back end (under Wine here). Forms: where a window opens
// and how large, against the work area Windows reports, and the frame the
// form library counts against the one Windows draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/RemoteMemory.h"
#include "vcl/Controls.h"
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

// The edit box on the real back end (under Wine here): what the program sets
// shows, what the user types comes back, and Enter and Escape press the
// form's default and cancel buttons.
namespace {

std::string WindowText(const TControl& control) {
  char text[256] = {};
  GetWindowTextA(static_cast<HWND>(control.Handle), text, sizeof text);
  return text;
}

TEST(Win32Edit, TypingComesBackAndEnterOrEscapePressTheFormsButtons) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  TApplication app;
  auto* form = new TForm(&app);
  form->BorderStyle = bsDialog;
  form->SetClientSize(200, 100);
  auto* edit = new TEdit(form, form);
  edit->SetBounds(10, 10, 80, 21);
  edit->MaxLength = 4;
  auto* ok = new TBitBtn(form, form);
  ok->SetBounds(10, 60, 80, 25);
  ok->Default = true;
  auto* cancel = new TBitBtn(form, form);
  cancel->SetBounds(100, 60, 80, 25);
  cancel->Cancel = true;
  int oks = 0, cancels = 0;
  std::function<void(TObject*)> onOk = [&](TObject*) { ++oks; };
  std::function<void(TObject*)> onCancel = [&](TObject*) { ++cancels; };
  ok->SetOnClick(TNotifyEvent::Of(&onOk));
  cancel->SetOnClick(TNotifyEvent::Of(&onCancel));

  edit->SetText("40");
  form->Show();
  app.ProcessMessages();
  ASSERT_NE(edit->Handle, nullptr);
  HWND box = static_cast<HWND>(edit->Handle);
  EXPECT_EQ(WindowText(*edit), "40");

  SetFocus(box);
  SendMessageA(box, EM_SETSEL, 2, 2);
  for (char c : std::string("567")) SendMessageA(box, WM_CHAR, static_cast<WPARAM>(c), 1);
  EXPECT_EQ(edit->Text(), "4056");  // four characters at most
  EXPECT_EQ(WindowText(*edit), "4056");

  edit->SetText("12");
  EXPECT_EQ(WindowText(*edit), "12");
  EXPECT_EQ(edit->Text(), "12");

  // Keys go through the message loop, as the user's do.
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
  app.ProcessMessages();
  EXPECT_EQ(oks, 1);
  PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
  app.ProcessMessages();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(oks, 1);
}

// The check box and the drop-down list: what the program sets shows, a
// click or a choice of the user's comes back, a choice firing OnChange.
TEST(Win32Edit, ACheckBoxAndADropDownListFollowTheirControlsAndTheUser) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  TApplication app;
  auto* form = new TForm(&app);
  form->SetClientSize(300, 200);
  auto* check = new TCheckBox(form, form);
  check->SetBounds(10, 10, 200, 19);
  check->SetCaption("Desconectar ao atingir o limite");
  auto* combo = new TComboBox(form, form);
  combo->SetBounds(10, 40, 200, 150);
  combo->SetItems({"Todas", "Provedor"});
  int changes = 0;
  std::function<void(TObject*)> onChange = [&](TObject*) { ++changes; };
  combo->OnChange = TNotifyEvent::Of(&onChange);
  check->SetChecked(true);
  form->Show();
  app.ProcessMessages();
  HWND checkWindow = static_cast<HWND>(check->Handle);
  HWND comboWindow = static_cast<HWND>(combo->Handle);
  ASSERT_NE(checkWindow, nullptr);
  ASSERT_NE(comboWindow, nullptr);
  EXPECT_EQ(WindowText(*check), "Desconectar ao atingir o limite");
  EXPECT_EQ(SendMessageA(checkWindow, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(comboWindow, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(comboWindow, CB_GETCURSEL, 0, 0), 0);

  SendMessageA(checkWindow, BM_CLICK, 0, 0);
  app.ProcessMessages();
  EXPECT_FALSE(check->Checked());
  check->SetChecked(true);
  app.ProcessMessages();
  EXPECT_EQ(SendMessageA(checkWindow, BM_GETCHECK, 0, 0), BST_CHECKED);

  // The user's choice, as the list tells its parent of it.
  SendMessageA(comboWindow, CB_SETCURSEL, 1, 0);
  SendMessageA(GetParent(comboWindow), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(comboWindow), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(comboWindow));
  app.ProcessMessages();
  EXPECT_EQ(combo->Text(), "Provedor");
  EXPECT_EQ(changes, 1);
  // New texts keep the choice where it is still there.
  combo->SetItems({"Todas", "VPN", "Provedor"});
  app.ProcessMessages();
  EXPECT_EQ(SendMessageA(comboWindow, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(comboWindow, CB_GETCURSEL, 0, 0), 2);
  combo->SetItemIndex(0);
  app.ProcessMessages();
  EXPECT_EQ(SendMessageA(comboWindow, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(changes, 1);
  TComponent::Free(form);
}

}  // namespace

// Timers on the real back end (under Wine here): the nesting that the
// headless back end models for the NT statistics read, which pumps messages
// while another timer falls due.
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

// Labels on the real back end (under Wine here): drawn by their parent, a
// label shown or hidden again and again keeps the size measured for its
// caption and font and comes and goes on the screen; a new caption or font
// is measured anew.
namespace {

// Pixels of the window darker than mid grey inside the rectangle.
int DarkPixels(HWND hwnd, const RECT& r) {
  HDC dc = GetDC(hwnd);
  int dark = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (const COLORREF c = GetPixel(dc, x, y); c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 384)
        ++dark;
  ReleaseDC(hwnd, dc);
  return dark;
}

TEST(Win32Labels, AToggledLabelComesAndGoesAndANewCaptionOrFontIsMeasuredAnew) {
  win32::TWin32Backend backend(GetModuleHandleA(nullptr));
  if (backend.AppWindow() == nullptr) GTEST_SKIP() << "no windows here (no display?)";
  TApplication app;
  auto* form = new TForm(&app);
  form->BorderStyle = bsNone;
  form->Position = poDesigned;
  form->SetBounds(0, 0, 300, 120);
  auto* panel = new TPanel(form, form);
  panel->BevelOuter = bvNone;
  panel->SetColor(clWhite);
  panel->SetBounds(0, 0, 300, 120);
  auto* label = new TLabel(form, panel);
  label->SetColor(clWhite);
  label->SetBounds(20, 20, 10, 10);
  TFont font = label->Font();
  font.Color = clBlack;
  font.Height = -20;
  label->SetFont(font);
  label->SetCaption("W");
  form->Show();
  app.ProcessMessages();
  HWND hwnd = static_cast<HWND>(label->Handle);
  HWND parent = static_cast<HWND>(panel->Handle);
  ASSERT_NE(hwnd, nullptr);
  const int width = label->Width(), height = label->Height();
  ASSERT_GT(width, 0);
  const RECT area{label->Left(), label->Top(), label->Left() + width, label->Top() + height};
  auto painted = [&] {
    app.ProcessMessages();
    UpdateWindow(parent);
    return DarkPixels(parent, area);
  };
  ASSERT_GT(painted(), 0);
  // The probe reads whether it is drawn (its window's flag stays as made).
  TRemoteProcess self(hwnd);
  ASSERT_TRUE(self.Ok());
  EXPECT_EQ(ControlDrawn(self, hwnd), 1);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    label->SetVisible(false);
    EXPECT_EQ(painted(), 0);
    EXPECT_EQ(ControlDrawn(self, hwnd), 0);
    label->SetVisible(true);
    EXPECT_GT(painted(), 0);
    EXPECT_EQ(ControlDrawn(self, hwnd), 1);
    EXPECT_EQ(label->Width(), width);
    EXPECT_EQ(label->Height(), height);
  }

  label->SetCaption("WWW");
  app.ProcessMessages();
  EXPECT_GT(label->Width(), 2 * width);
  const int wide = label->Width();
  label->SetVisible(false);
  label->SetVisible(true);
  font.Height = -40;
  label->SetFont(font);
  app.ProcessMessages();
  EXPECT_GT(label->Width(), wide);
  EXPECT_GT(label->Height(), height);
  TComponent::Free(form);
}

}  // namespace
