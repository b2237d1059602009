// Forms: their top-level windows, owned by the application's window that
// carries the task-bar button; activation and focus, minimising, Enter and
// Escape, and where a window opens on which screen at which scale.
#include <algorithm>

#include "vcl/win32/Win32Backend.h"

namespace win32 {
namespace {

// Sent to per-monitor aware windows (Windows 8.1 and later); older SDK
// headers lack the name.
constexpr UINT kWmDpiChanged = 0x02E0;

struct FormStyle {
  DWORD style;
  DWORD exStyle;
};

FormStyle StyleOf(const TForm& form) {
  FormStyle s{WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
  if (form.BorderStyle == bsNone) {
    s.style |= WS_POPUP;
  } else {
    s.style |= WS_CAPTION;
    if (form.BorderStyle == bsSizeable) s.style |= WS_THICKFRAME;
    if (form.BorderStyle == bsDialog) s.exStyle |= WS_EX_DLGMODALFRAME;
    if (form.BorderStyle == bsToolWindow) s.exStyle |= WS_EX_TOOLWINDOW;
    if (form.BorderIconSystemMenu) {
      s.style |= WS_SYSMENU;
      const bool boxes = form.BorderStyle != bsDialog && form.BorderStyle != bsToolWindow;
      if (boxes && form.BorderIconMinimize) s.style |= WS_MINIMIZEBOX;
      if (boxes && form.BorderIconMaximize) s.style |= WS_MAXIMIZEBOX;
    }
  }
  if (form.FormStyle == fsStayOnTop) s.exStyle |= WS_EX_TOPMOST;
  return s;
}

TRect ToTRect(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

SIZE WindowSizeFor(HWND hwnd, int clientWidth, int clientHeight) {
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

class TFormWindow final : public TControlWindow {
 public:
  TFormWindow(TWin32Backend& backend, TForm& form) : TControlWindow(backend, form) {}
  LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) override;
  // A form's change touches the form alone, and the layout inside it.
  void Follow() override { Apply(); }
  void Apply() override;
  void ApplyChildren();

 private:
  TForm& Form() const { return static_cast<TForm&>(*control); }
  // Enter or Escape: the form's Default or Cancel button.
  bool PressButton(bool cancel);

  // The control that had the focus when the form lost activation.
  HWND savedFocus_ = nullptr;
};

LRESULT TFormWindow::Own(UINT msg, WPARAM wp, LPARAM lp) {
  TForm& form = Form();
  LRESULT result;
  if (PaintMessage(msg, wp, result)) return result;
  switch (msg) {
    case WM_COMMAND:
      if (lp != 0) break;
      if (LOWORD(wp) == IDOK) {
        // Enter (through IsDialogMessage) presses the focused button, or the
        // form's default one.
        TControlWindow* focused = WindowOf(GetFocus());
        if (focused != nullptr && focused->PressFocused()) return 0;
        if (PressButton(false)) return 0;
      } else if (LOWORD(wp) == IDCANCEL && PressButton(true)) {
        return 0;
      }
      break;
    case WM_CLOSE:
      if (Application != nullptr)
        Application->Dispatch([&form] { form.CloseQuery(); });
      else
        form.CloseQuery();
      return 0;
    case WM_SYSCOMMAND:
      // A form minimizes the whole program to its task-bar button.
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        backend_.MinimizeApp();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd, focus)) savedFocus_ = focus;
      } else {
        backend_.lastActive_ = this;
        if (HIWORD(wp) == 0) {
          HWND focus = savedFocus_;
          if (focus == nullptr || !IsWindow(focus) || !IsChild(hwnd, focus) || !IsWindowVisible(focus) ||
              !IsWindowEnabled(focus)) {
            focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
            if (focus != nullptr && (GetWindowLongA(focus, GWL_STYLE) & WS_TABSTOP) == 0) focus = nullptr;
          }
          SetFocus(focus != nullptr ? focus : hwnd);
        }
      }
      return 0;
    case kWmDpiChanged: {
      const RECT suggested = *reinterpret_cast<const RECT*>(lp);
      backend_.DpiChanged(*this, HIWORD(wp), suggested);
      return 0;
    }
    case WM_MOVE:
      if (!IsIconic(hwnd)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        form.UpdateBounds(r.left, r.top, form.Width(), form.Height());
        bounds = BoundsOf(&form);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

bool TFormWindow::PressButton(bool cancel) {
  std::vector<TControl*> stack{control};
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    if (TControlWindow* w = WindowOf(c); w != nullptr && w->control != nullptr && w->PressFor(cancel)) return true;
    for (TControl* child : c->Children()) stack.push_back(child);
  }
  return false;
}

void TFormWindow::Apply() {
  TForm& form = Form();
  if (form.Caption() != caption) {
    caption = form.Caption();
    SetWindowTextA(hwnd, form.Caption().c_str());
  }
  const RECT want = BoundsOf(&form);
  if (!EqualRect(&want, &bounds)) {
    const SIZE size = WindowSizeFor(hwnd, form.Width(), form.Height());
    bounds = want;
    SetWindowPos(hwnd, nullptr, want.left, want.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!(form.Font() == font) || form.Color() != color) {
    font = form.Font();
    color = form.Color();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  ApplyChildren();
}

void TFormWindow::ApplyChildren() {
  control->AlignChildren();
  for (TControl* child : control->Children())
    if (TControlWindow* w = WindowOf(child); w != nullptr && w->control != nullptr) w->Apply();
}

TControlWindow* NewFormWindow(TWin32Backend& backend, TForm& form) { return new TFormWindow(backend, form); }

// ---------------------------------------------------------------- made and shown

void TWin32Backend::RealizeForm(TForm* form) {
  if (form->Handle != nullptr) return;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), form), pending_.end());

  // Sizes first: auto-sized labels, then the aligned controls, top down.
  std::vector<TControl*> stack{form};
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    for (TControl* child : c->Children()) AutoSize(*child);
    c->AlignChildren();
    for (TControl* child : c->Children()) stack.push_back(child);
  }

  const FormStyle s = StyleOf(*form);
  const TRect window = form->WindowRect();
  const int w = window.Width(), h = window.Height();
  const bool overlapped = (s.style & WS_POPUP) == 0;
  int x = form->Left(), y = form->Top();
  if (form->Position == poScreenCenter || (form->Position == poDefault && !overlapped)) {
    const TRect centred = CentredIn(w, h, WorkArea(window));
    x = centred.Left;
    y = centred.Top;
  } else if (form->Position == poDefault) {
    x = y = CW_USEDEFAULT;
  }

  TControlWindow* node = MakeWindow(*this, *form);
  HWND hwnd = CreateWindowExA(s.exStyle, kFormClass, form->Caption().c_str(), s.style, x, y, w, h,
                              app_.hwnd, nullptr, instance_, node);
  if (hwnd == nullptr) {
    form->Handle = nullptr;
    return;
  }
  forms_.push_back(node);
  // Made on a monitor of another scale than the system's (per-monitor aware).
  if (getDpiForWindow_ != nullptr) {
    const int dpi = static_cast<int>(getDpiForWindow_(hwnd));
    RECT r;
    GetWindowRect(hwnd, &r);
    if (dpi > 0 && dpi != form->PixelsPerInch()) form->ScaleToFit(dpi, ToTRect(r));
  }
  RECT placed;
  GetWindowRect(hwnd, &placed);
  PlaceForm(*node, POINT{placed.left, placed.top});
  node->caption = form->Caption();
  node->font = form->Font();
  node->color = form->Color();
  if ((s.style & WS_SYSMENU) != 0) {
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(resources_.AppIcon(false)));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(resources_.AppIcon(true)));
  }
  RealizeChildren(form);
}

void TWin32Backend::FormShow(TForm* form) {
  const bool made = form->Handle != nullptr;
  if (!made) RealizeForm(form);
  TControlWindow* node = WindowOf(form);
  if (node == nullptr) return;
  // Shown again, maybe grown while hidden: inside the work area, as when made.
  if (made) PlaceForm(*node, POINT{form->Left(), form->Top()});
  UpdateTaskbar();
  if (IsIconic(app_.hwnd)) ShowWindow(app_.hwnd, SW_RESTORE);
  node->visible = true;
  ShowWindow(node->hwnd, SW_SHOW);
  SetForegroundWindow(node->hwnd);
  BringWindowToTop(node->hwnd);
}

void TWin32Backend::FormHide(TForm* form) {
  TControlWindow* node = WindowOf(form);
  if (node != nullptr) {
    node->visible = false;
    ShowWindow(node->hwnd, SW_HIDE);
  }
  UpdateTaskbar();
}

void TWin32Backend::FormBringToFront(TForm* form) {
  TControlWindow* node = WindowOf(form);
  if (node == nullptr || !form->Visible()) return;
  if (IsIconic(app_.hwnd)) ShowWindow(app_.hwnd, SW_RESTORE);
  SetForegroundWindow(node->hwnd);
  BringWindowToTop(node->hwnd);
}

// Windows hides the owned forms of a minimized owner by itself, Wine does
// not: hide them ourselves, and show them again when the owner comes back.
void TWin32Backend::MinimizeApp() {
  for (TControlWindow* form : forms_)
    if (IsWindowVisible(form->hwnd)) ShowWindow(form->hwnd, SW_HIDE);
  ShowWindow(app_.hwnd, SW_MINIMIZE);
}

// The task-bar button is there while any form is visible.
void TWin32Backend::UpdateTaskbar() {
  if (app_.hwnd == nullptr) return;
  bool any = false;
  for (TControlWindow* form : forms_)
    if (form->control != nullptr && form->control->Visible()) any = true;
  if (any) {
    const std::string title = Application != nullptr ? Application->Title : std::string();
    if (title != app_.caption) {
      app_.caption = title;
      SetWindowTextA(app_.hwnd, title.c_str());
    }
    if (!IsWindowVisible(app_.hwnd)) ShowWindow(app_.hwnd, SW_SHOWNA);
  } else if (IsWindowVisible(app_.hwnd)) {
    ShowWindow(app_.hwnd, SW_HIDE);
  }
}

void TWin32Backend::FocusForm(TControlWindow* form) {
  if (form == nullptr || form->control == nullptr || !IsWindowVisible(form->hwnd)) {
    form = nullptr;
    for (TControlWindow* f : forms_)
      if (f->control != nullptr && IsWindowVisible(f->hwnd)) {
        form = f;
        break;
      }
  }
  if (form != nullptr && IsWindowEnabled(form->hwnd)) SetForegroundWindow(form->hwnd);
}

bool TWin32Backend::IsFormWindow(HWND hwnd) const {
  for (const TControlWindow* form : forms_)
    if (form->hwnd == hwnd) return true;
  return false;
}

HWND TWin32Backend::ActiveFormWindow() const {
  HWND active = GetActiveWindow();
  if (active != nullptr && IsFormWindow(active) && IsWindowVisible(active)) return active;
  return nullptr;
}

// ---------------------------------------------------------------- screens

TRect TWin32Backend::WorkArea(const TRect& around) {
  RECT work{};
  if (monitorFromRect_ != nullptr && getMonitorInfo_ != nullptr) {
    const RECT r{around.Left, around.Top, around.Right, around.Bottom};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = monitorFromRect_(&r, MONITOR_DEFAULTTONEAREST);
    if (monitor != nullptr && getMonitorInfo_(monitor, &info)) return ToTRect(info.rcWork);
  }
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return ToTRect(work);
}

TRect TWin32Backend::FrameInsets(const TForm& form) {
  const FormStyle s = StyleOf(form);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, s.style, FALSE, s.exStyle);
  return TRect{-frame.left, -frame.top, frame.right, frame.bottom};
}

void TWin32Backend::PlaceForm(TControlWindow& window, POINT place) {
  auto* form = static_cast<TForm*>(window.control);
  const TRect frame = FrameInsets(*form);
  const TRect wanted{place.x, place.y, place.x + frame.Left + form->Width() + frame.Right,
                     place.y + frame.Top + form->Height() + frame.Bottom};
  const TRect r = KeepInside(wanted, WorkArea(wanted));
  SetWindowPos(window.hwnd, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(window.hwnd, &client);
  form->UpdateBounds(r.Left, r.Top, client.right, client.bottom);
  window.bounds = BoundsOf(form);
}

// The form re-scales its controls from the old value to the new (or to less,
// to fit the new screen); the window takes the form's size at the place
// Windows suggests.
void TWin32Backend::DpiChanged(TFormWindow& window, int pixelsPerInch, const RECT& suggested) {
  auto* form = static_cast<TForm*>(window.control);
  if (Application != nullptr)
    Application->Dispatch([&] { form->DpiChanged(pixelsPerInch, ToTRect(suggested)); });
  else
    form->DpiChanged(pixelsPerInch, ToTRect(suggested));
  if (window.control == nullptr) return;
  PlaceForm(window, POINT{suggested.left, suggested.top});
  window.ApplyChildren();
  RedrawWindow(window.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace win32
