// The back end's set-up, its two windows of its own, and the one window
// procedure that hands each message to the window object of its window.
#include "vcl/win32/Win32Backend.h"

#include <algorithm>
#include <exception>

#include "vcl/SysUtils.h"

namespace win32 {
namespace {

constexpr char kAppClass[] = "TApplication";
constexpr char kUtilClass[] = "TLinkhoraUtilWindow";

// WindowProc is a plain callback without an object, so it reaches the back end through this
// pointer. The constructor sets it before the first window and the destructor clears it after the
// last.
TWin32Backend* theBackend = nullptr;

// Declared ahead because OurNode recognises our windows by comparing their procedure with this
// one.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Only windows running our procedure carry a window object in GWLP_USERDATA.
TWindow* OurWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != WindowProc) return nullptr;
  return reinterpret_cast<TWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWindow* window = nullptr;
  if (msg == WM_NCCREATE) {
    window = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    if (window != nullptr) window->Attach(hwnd);
  } else {
    window = reinterpret_cast<TWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  if (window == nullptr || theBackend == nullptr) return DefWindowProcA(hwnd, msg, wp, lp);

  // Handlers run through Application->Dispatch already; this catches what
  // the back end itself may throw, since nothing may unwind into Windows.
  try {
    return theBackend->HandleMessage(window, msg, wp, lp);
  } catch (const std::exception& e) {
    try {
      if (Application != nullptr) Application->HandleException(e);
    } catch (...) {
    }
  } catch (...) {
  }
  return 0;
}

}  // namespace

void RegisterWindowClass(HINSTANCE instance, const char* name, UINT style) {
  // No background brush is set, so Windows clears nothing by itself; the paint handlers cover the
  // whole face.
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

void TWindow::Attach(HWND window) {
  hwnd = window;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TWindow::Subclass(HWND window) {
  Attach(window);
  baseProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc)));
}

LRESULT TWindow::CallBase(UINT msg, WPARAM wp, LPARAM lp) {
  if (baseProc != nullptr) return CallWindowProcA(baseProc, hwnd, msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TControlWindow* WindowOf(HWND hwnd) {
  TWindow* window = OurWindow(hwnd);
  if (window == nullptr || theBackend == nullptr || theBackend->IsBackendWindow(window)) return nullptr;
  return static_cast<TControlWindow*>(window);
}

TControlWindow* WindowOf(const TControl* control) { return WindowOf(static_cast<HWND>(control->Handle)); }

LRESULT TBackendWindow::Message(UINT msg, WPARAM wp, LPARAM lp) { return (backend_.*handler_)(*this, msg, wp, lp); }

// ---------------------------------------------------------------- set-up

TWin32Backend::TWin32Backend(HINSTANCE instance)
    : instance_(instance),
      app_(*this, &TWin32Backend::AppMessage),
      util_(*this, &TWin32Backend::UtilMessage),
      resources_(instance),
      tray_(resources_, kTrayMessage) {
  theBackend = this;
  RegisterWindowClass(instance, kAppClass, 0);
  RegisterWindowClass(instance, kUtilClass, 0);
  RegisterControlClasses(instance);

  // Like Delphi's: a zero-size window owns the forms and carries the
  // task-bar button; it is shown while a form is. It sits off the screen so
  // that Wine maps no X window for it: the only visible top-level window
  // named after the title is then the error box.
  CreateWindowExA(0, kAppClass, "", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                  -32000, -32000, 0, 0, nullptr, nullptr, instance, &app_);
  SendMessageA(app_.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(resources_.AppIcon(false)));
  SendMessageA(app_.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(resources_.AppIcon(true)));

  // Timers, the tray and the menus talk to a hidden top-level window (not a
  // message-only one: those miss the "TaskbarCreated" broadcast and do not
  // exist on Windows 9x).
  CreateWindowExA(0, kUtilClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, &util_);
  tray_.SetWindow(util_.hwnd);
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  InitCommonControls();  // the list views

  // Windows 95 has no TrackMouseEvent; comctl32 may offer it as
  // _TrackMouseEvent, and failing both the hover is polled.
  FARPROC track = GetProcAddress(GetModuleHandleA("user32.dll"), "TrackMouseEvent");
  if (track == nullptr) {
    if (HMODULE comctl = GetModuleHandleA("comctl32.dll")) track = GetProcAddress(comctl, "_TrackMouseEvent");
  }
  trackMouseEvent_ = reinterpret_cast<TrackMouseEventFn>(reinterpret_cast<void (*)()>(track));

  if (HDC screen = GetDC(nullptr)) {
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    if (dpi > 0) pixelsPerInch_ = dpi;
    ReleaseDC(nullptr, screen);
  }
  HMODULE user32 = GetModuleHandleA("user32.dll");
  getDpiForWindow_ = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
  monitorFromRect_ = reinterpret_cast<MonitorFromRectFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "MonitorFromRect")));
  getMonitorInfo_ = reinterpret_cast<GetMonitorInfoFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetMonitorInfoA")));

  previous_ = SetBackend(this);
}

TWin32Backend::~TWin32Backend() {
  tray_.Clear();
  for (auto& [id, timer] : timers_) KillTimer(util_.hwnd, id);
  if (util_.hwnd != nullptr) DestroyWindow(util_.hwnd);
  if (app_.hwnd != nullptr) DestroyWindow(app_.hwnd);
  if (&Backend() == this) SetBackend(previous_);
  theBackend = nullptr;
}

// ---------------------------------------------------------------- messages

LRESULT TWin32Backend::HandleMessage(TWindow* window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_NCDESTROY) return window->Message(msg, wp, lp);
  const LRESULT result = window->CallBase(msg, wp, lp);
  SetWindowLongPtrA(window->hwnd, GWLP_USERDATA, 0);
  if (IsBackendWindow(window)) {
    window->hwnd = nullptr;
    return result;
  }
  auto* control = static_cast<TControlWindow*>(window);
  if (control->control != nullptr && control->control->Handle == control->hwnd) control->control->Handle = nullptr;
  forms_.erase(std::remove(forms_.begin(), forms_.end(), control), forms_.end());
  if (lastActive_ == control) lastActive_ = nullptr;
  delete control;
  return result;
}

// What a container hears from the controls on it goes to them.
LRESULT TControlWindow::Message(UINT msg, WPARAM wp, LPARAM lp) {
  // A control being destroyed gets only the default treatment.
  if (control == nullptr) return CallBase(msg, wp, lp);
  TControlWindow* from = nullptr;
  switch (msg) {
    case WM_COMMAND:
      if (lp != 0) from = WindowOf(reinterpret_cast<HWND>(lp));
      if (from != nullptr && from->control != nullptr && from->Command(HIWORD(wp))) return 0;
      break;
    case WM_NOTIFY:
      if (lp == 0) break;
      from = WindowOf(reinterpret_cast<const NMHDR*>(lp)->hwndFrom);
      if (from != nullptr && from->control != nullptr && from->Notify(*reinterpret_cast<const NMHDR*>(lp))) return 0;
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      from = WindowOf(item->hwndItem);
      if (from != nullptr && from->control != nullptr && from->DrawItem(*item)) return TRUE;
      break;
    }
    default:
      break;
  }
  return Own(msg, wp, lp);
}

LRESULT TWin32Backend::AppMessage(TBackendWindow& window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // "Close" on the task-bar button's menu closes the main form.
      if (Application != nullptr && Application->MainForm() != nullptr) {
        TForm* main = Application->MainForm();
        Application->Dispatch([main] { main->Close(); });
      }
      return 0;
    case WM_SETFOCUS:
      // Activated through its task-bar button: pass it on to a form.
      PostMessageA(window.hwnd, kActivateFormMessage, 0, 0);
      return 0;
    case kActivateFormMessage:
      FocusForm(lastActive_);
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        MinimizeApp();
        return 0;
      }
      break;
    case WM_SIZE:
      if (wp == SIZE_RESTORED) {
        for (TControlWindow* form : forms_)
          if (form->control != nullptr && form->control->Visible() && !IsWindowVisible(form->hwnd))
            ShowWindow(form->hwnd, SW_SHOWNA);
        FocusForm(lastActive_);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window.hwnd, msg, wp, lp);
}

LRESULT TWin32Backend::UtilMessage(TBackendWindow& window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      TimerTick(wp);
      return 0;
    case kRealizeMessage:
      RealizePending();
      return 0;
    case kTrayMessage:
      tray_.Message(wp, lp);
      return 0;
    case kShowRequestMessage:
      if (Application != nullptr) Application->Fire(Application->OnShowRequest, static_cast<TObject*>(Application));
      return 0;
    case WM_SETTINGCHANGE:
      LoadRegionalSettings();
      break;
    case WM_SYSCOLORCHANGE:
      for (TControlWindow* form : forms_)
        RedrawWindow(form->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
      break;
    case WM_POWERBROADCAST:
      if (wp == PBT_APMSUSPEND && Application != nullptr)
        Application->Fire(Application->OnSuspend, static_cast<TObject*>(Application));
      return TRUE;
    case WM_ENDSESSION:
      if (wp != 0) tray_.RemoveAll();
      return 0;
    default:
      if (msg == taskbarCreated_ && msg != 0) {
        tray_.ShowAgain();
        return 0;
      }
      break;
  }
  return DefWindowProcA(window.hwnd, msg, wp, lp);
}

// ---------------------------------------------------------------- another copy

// The hidden utility window carries the name as its title, so a second copy
// finds exactly the first copy of its own folder with FindWindowA and posts
// to it; copies of other folders carry other names.
void TWin32Backend::ListenForShowRequests(const std::string& name) { SetWindowTextA(util_.hwnd, name.c_str()); }

bool TWin32Backend::PostShowRequest(const std::string& name) {
  // Without a name the search would match on the title of no particular copy.
  if (name.empty()) return false;
  // The first copy names its window just after it takes the folder: give it
  // a moment when both were started at once.
  HWND first = nullptr;
  for (int tries = 0; tries < 40; ++tries) {
    first = FindWindowA(kUtilClass, name.c_str());
    if (first != nullptr) break;
    // 40 tries of 50 ms make about two seconds at most, during which the caller waits.
    Sleep(50);
  }
  // A copy that listens under the same name could find its own window; that does not count as
  // another copy.
  return first != nullptr && first != util_.hwnd && PostMessageA(first, kShowRequestMessage, 0, 0) != FALSE;
}

}  // namespace win32
