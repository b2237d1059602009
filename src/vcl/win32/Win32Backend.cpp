#include "vcl/win32/Win32Backend.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "vcl/Dpi.h"
#include "vcl/ListView.h"
#include "vcl/SysUtils.h"
#include "vcl/win32/Win32Canvas.h"

namespace win32 {
namespace {

constexpr UINT kRealizeMessage = WM_APP + 1;
constexpr UINT kTrayMessage = WM_APP + 2;
constexpr UINT kActivateFormMessage = WM_APP + 3;
constexpr UINT kShowRequestMessage = WM_APP + 4;
constexpr UINT_PTR kHoverTimer = 1;
// Sent to per-monitor aware windows (Windows 8.1 and later); older SDK
// headers lack the name.
constexpr UINT kWmDpiChanged = 0x02E0;

constexpr char kAppClass[] = "TApplication";
constexpr char kUtilClass[] = "TLinkhoraUtilWindow";
constexpr char kFormClass[] = "TForm";
constexpr char kPanelClass[] = "TPanel";
constexpr char kLabelClass[] = "TLabel";
constexpr char kSpeedButtonClass[] = "TRxSpeedButton";

// The tray of Windows 95 and NT 4 takes only the first version of the
// record: up to and including a 64-character tip.
constexpr DWORD kNotifyIconDataV1Size = offsetof(NOTIFYICONDATAA, szTip) + 64;
static_assert(sizeof(void*) != 4 || kNotifyIconDataV1Size == 88);
// Balloons need the record of shell32 5.0: up to its balloon's title and
// flags (the GUID of 6.0 left out).
constexpr DWORD kNotifyIconDataV2Size = offsetof(NOTIFYICONDATAA, guidItem);
static_assert(sizeof(void*) != 4 || kNotifyIconDataV2Size == 488);
constexpr DWORD kNiifWarning = 0x2;

// DllGetVersion's answer, as shell32 4.71 and later give it.
struct TDllVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
using DllGetVersionFn = HRESULT(CALLBACK*)(TDllVersionInfo*);

TWin32Backend* theBackend = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Only windows running our procedure carry a Node in GWLP_USERDATA.
Node* OurNode(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != WindowProc) return nullptr;
  return reinterpret_cast<Node*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

Node* NodeOf(const TControl* control) { return OurNode(static_cast<HWND>(control->Handle)); }

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Node* node = nullptr;
  if (msg == WM_NCCREATE) {
    node = static_cast<Node*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    if (node != nullptr) {
      node->hwnd = hwnd;
      if (node->control != nullptr) node->control->Handle = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(node));
    }
  } else {
    node = reinterpret_cast<Node*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  if (node == nullptr || theBackend == nullptr) return DefWindowProcA(hwnd, msg, wp, lp);

  // Handlers run through Application->Dispatch already; this catches what
  // the back end itself may throw, since nothing may unwind into Windows.
  try {
    return theBackend->HandleMessage(node, msg, wp, lp);
  } catch (const std::exception& e) {
    try {
      if (Application != nullptr) Application->HandleException(e);
    } catch (...) {
    }
  } catch (...) {
  }
  return 0;
}

Kind KindOf(TControl* control) {
  if (dynamic_cast<TForm*>(control) != nullptr) return Kind::Form;
  if (dynamic_cast<TLabel*>(control) != nullptr) return Kind::Label;
  if (dynamic_cast<TPanel*>(control) != nullptr) return Kind::Panel;
  if (dynamic_cast<TGroupBox*>(control) != nullptr) return Kind::GroupBox;
  if (dynamic_cast<TBitBtn*>(control) != nullptr) return Kind::BitBtn;
  if (dynamic_cast<TRxSpeedButton*>(control) != nullptr) return Kind::SpeedButton;
  if (dynamic_cast<TListView*>(control) != nullptr) return Kind::ListView;
  if (dynamic_cast<TEdit*>(control) != nullptr) return Kind::Edit;
  return Kind::Other;
}

RECT BoundsOf(const TControl* c) {
  return RECT{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
}

void RegisterWindowClass(HINSTANCE instance, const char* name, UINT style) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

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

// ---------------------------------------------------------------- set-up

TWin32Backend::TWin32Backend(HINSTANCE instance) : instance_(instance), resources_(instance) {
  theBackend = this;
  RegisterWindowClass(instance, kAppClass, 0);
  RegisterWindowClass(instance, kUtilClass, 0);
  RegisterWindowClass(instance, kFormClass, CS_HREDRAW | CS_VREDRAW);
  RegisterWindowClass(instance, kPanelClass, CS_HREDRAW | CS_VREDRAW);
  RegisterWindowClass(instance, kLabelClass, 0);
  RegisterWindowClass(instance, kSpeedButtonClass, 0);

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
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
  InitCommonControls();  // the list views
  nameQuery_ = RegisterWindowMessageA("LinkhoraComponentName");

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

  // The shell's version tells whether it shows balloons; Windows 95 and
  // NT 4 have a shell32 without DllGetVersion.
  if (HMODULE shell = GetModuleHandleA("shell32.dll")) {
    auto getVersion = reinterpret_cast<DllGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "DllGetVersion")));
    TDllVersionInfo version{};
    version.cbSize = sizeof version;
    if (getVersion != nullptr && SUCCEEDED(getVersion(&version))) shell5_ = version.dwMajorVersion >= 5;
  }

  previous_ = SetBackend(this);
}

TWin32Backend::~TWin32Backend() {
  for (Tray* tray : trays_) {
    RemoveTray(tray);
    tray->owner->Handle = nullptr;
    delete tray;
  }
  trays_.clear();
  for (auto& [id, timer] : timers_) KillTimer(util_.hwnd, id);
  if (util_.hwnd != nullptr) DestroyWindow(util_.hwnd);
  if (app_.hwnd != nullptr) DestroyWindow(app_.hwnd);
  if (&Backend() == this) SetBackend(previous_);
  theBackend = nullptr;
}

LRESULT TWin32Backend::CallBase(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
  if (node->baseProc != nullptr) return CallWindowProcA(node->baseProc, node->hwnd, msg, wp, lp);
  return DefWindowProcA(node->hwnd, msg, wp, lp);
}

// ---------------------------------------------------------------- messages

LRESULT TWin32Backend::HandleMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCDESTROY) {
    const LRESULT result = CallBase(node, msg, wp, lp);
    SetWindowLongPtrA(node->hwnd, GWLP_USERDATA, 0);
    if (node->control != nullptr && node->control->Handle == node->hwnd) node->control->Handle = nullptr;
    forms_.erase(std::remove(forms_.begin(), forms_.end(), node), forms_.end());
    if (lastActive_ == node) lastActive_ = nullptr;
    if (node == &app_ || node == &util_)
      node->hwnd = nullptr;
    else
      delete node;
    return result;
  }
  if (node->kind == Kind::App) return AppMessage(node, msg, wp, lp);
  if (node->kind == Kind::Util) return UtilMessage(node, msg, wp, lp);
  // A control being destroyed gets only the default treatment.
  if (node->control == nullptr) return CallBase(node, msg, wp, lp);
  // Tools outside (the end-to-end probe) find a control by its component
  // name: the answer is a global atom, which the asker deletes.
  if (msg == nameQuery_ && msg != 0) return GlobalAddAtomA(node->control->Name.c_str());

  LRESULT result = 0;
  if (ContainerMessage(node, msg, wp, lp, result)) return result;

  switch (node->kind) {
    case Kind::Form:
      return FormMessage(node, msg, wp, lp);
    case Kind::Panel:
    case Kind::Other:
      switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: PaintWindow(node); return 0;
        case WM_PRINTCLIENT: PaintContent(node, reinterpret_cast<HDC>(wp)); return 0;
        default: break;
      }
      break;
    case Kind::Label:
      switch (msg) {
        case WM_NCHITTEST: return HTTRANSPARENT;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: PaintLabelWindow(node); return 0;
        default: break;
      }
      break;
    case Kind::GroupBox:
      return GroupBoxMessage(node, msg, wp, lp);
    case Kind::BitBtn:
      switch (msg) {
        // Each click of a double click counts, as with Delphi's buttons.
        case WM_LBUTTONDBLCLK: return CallBase(node, WM_LBUTTONDOWN, wp, lp);
        case WM_ERASEBKGND: return 1;  // WM_DRAWITEM paints it all
        default: break;
      }
      break;
    case Kind::SpeedButton:
      return SpeedButtonMessage(node, msg, wp, lp);
    case Kind::ListView:
    case Kind::Edit:
      break;
    case Kind::App:
    case Kind::Util:
      break;
  }
  return CallBase(node, msg, wp, lp);
}

bool TWin32Backend::ContainerMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_COMMAND) {
    Node* button = nullptr;
    if (lp != 0) {
      Node* from = OurNode(reinterpret_cast<HWND>(lp));
      if (HIWORD(wp) == EN_CHANGE && from != nullptr && from->kind == Kind::Edit && from->control != nullptr) {
        // What the user typed goes into the control; the window has it already.
        char text[256] = {};
        GetWindowTextA(from->hwnd, text, sizeof text);
        static_cast<TEdit*>(from->control)->UserTyped(text);
        from->caption = text;
        result = 0;
        return true;
      }
      if (HIWORD(wp) == BN_CLICKED) button = from;
    } else if (LOWORD(wp) == IDOK) {
      // Enter (through IsDialogMessage) presses the focused button, or the
      // form's default one.
      button = OurNode(GetFocus());
      if ((button == nullptr || button->kind != Kind::BitBtn) && PressFormButton(node, false)) {
        result = 0;
        return true;
      }
    } else if (LOWORD(wp) == IDCANCEL && PressFormButton(node, true)) {
      result = 0;
      return true;
    }
    if (button != nullptr && button->kind == Kind::BitBtn && button->control != nullptr) {
      result = 0;
      button->control->Click();
      return true;
    }
    return false;
  }
  if (msg == WM_NOTIFY && lp != 0) {
    const auto& header = *reinterpret_cast<const NMHDR*>(lp);
    Node* from = OurNode(header.hwndFrom);
    if (from == nullptr || from->kind != Kind::ListView || from->control == nullptr) return false;
    ListViewNotify(from, header);
    result = 0;
    return true;
  }
  if (msg == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    Node* button = OurNode(dis->hwndItem);
    if (button == nullptr || button->kind != Kind::BitBtn || button->control == nullptr) return false;
    DrawBitBtn(button, *dis);
    result = TRUE;
    return true;
  }
  return false;
}

bool TWin32Backend::PressFormButton(Node* node, bool cancel) {
  if (node->kind != Kind::Form || node->control == nullptr) return false;
  std::vector<TControl*> stack{node->control};
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    auto* button = dynamic_cast<TBitBtn*>(c);
    if (button != nullptr && (cancel ? button->Cancel : button->Default) && button->Visible() && button->Enabled()) {
      button->Click();
      return true;
    }
    for (TControl* child : c->Children()) stack.push_back(child);
  }
  return false;
}

LRESULT TWin32Backend::AppMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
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
      PostMessageA(node->hwnd, kActivateFormMessage, 0, 0);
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
        for (Node* form : forms_)
          if (form->control != nullptr && form->control->Visible() && !IsWindowVisible(form->hwnd))
            ShowWindow(form->hwnd, SW_SHOWNA);
        FocusForm(lastActive_);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(node->hwnd, msg, wp, lp);
}

LRESULT TWin32Backend::UtilMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER: {
      auto it = timers_.find(wp);
      if (it != timers_.end()) it->second->Tick();
      return 0;
    }
    case kRealizeMessage:
      RealizePending();
      return 0;
    case kTrayMessage:
      TrayMessage(wp, lp);
      return 0;
    case kShowRequestMessage:
      if (Application != nullptr) Application->Fire(Application->OnShowRequest, static_cast<TObject*>(Application));
      return 0;
    case WM_SETTINGCHANGE:
      LoadRegionalSettings();
      break;
    case WM_SYSCOLORCHANGE:
      for (Node* form : forms_)
        RedrawWindow(form->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
      break;
    case WM_ENDSESSION:
      // Windows is going down and will not run our destructors.
      if (wp != 0)
        for (Tray* tray : trays_) RemoveTray(tray);
      return 0;
    default:
      if (msg == taskbarCreated_ && msg != 0) {
        // Explorer started again with an empty tray.
        for (Tray* tray : trays_) {
          tray->shown = false;
          if (tray->owner->Active()) ShowTray(tray);
        }
        return 0;
      }
      break;
  }
  return DefWindowProcA(node->hwnd, msg, wp, lp);
}

LRESULT TWin32Backend::FormMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = node->hwnd;
  auto* form = static_cast<TForm*>(node->control);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintWindow(node);
      return 0;
    case WM_PRINTCLIENT:
      PaintContent(node, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_CLOSE:
      if (Application != nullptr)
        Application->Dispatch([form] { form->CloseQuery(); });
      else
        form->CloseQuery();
      return 0;
    case WM_SYSCOMMAND:
      // A form minimizes the whole program to its task-bar button.
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        MinimizeApp();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd, focus)) node->savedFocus = focus;
      } else {
        lastActive_ = node;
        if (HIWORD(wp) == 0) {
          HWND focus = node->savedFocus;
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
      DpiChanged(node, HIWORD(wp), suggested);
      return 0;
    }
    case WM_MOVE:
      if (!IsIconic(hwnd)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        form->UpdateBounds(r.left, r.top, form->Width(), form->Height());
        node->bounds = BoundsOf(form);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT TWin32Backend::GroupBoxMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = node->hwnd;
  switch (msg) {
    case WM_PAINT:
      PaintWindow(node);
      return 0;
    case WM_PRINTCLIENT:
      PaintContent(node, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_SETTEXT:
    case WM_ENABLE: {
      const LRESULT result = DefWindowProcA(hwnd, msg, wp, lp);
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      return result;
    }
    // The button class keeps its own data and answers dialog navigation.
    case WM_GETDLGCODE:
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_DESTROY:
    case WM_GETOBJECT:
      return CallBase(node, msg, wp, lp);
    default:
      // Everything else, painting included, never reaches the button class:
      // it would draw its own frame over ours.
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

LRESULT TWin32Backend::SpeedButtonMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = node->hwnd;
  auto inside = [hwnd](LPARAM pos) {
    RECT r;
    GetClientRect(hwnd, &r);
    const POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    return PtInRect(&r, p) != FALSE;
  };
  auto repaint = [hwnd] { InvalidateRect(hwnd, nullptr, FALSE); };
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      {
        TBufferedPaint buffer(dc, ps.rcPaint);
        PaintSpeedButton(node, buffer.Dc());
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintSpeedButton(node, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_MOUSEMOVE:
      if (node->tracking) {
        const bool in = inside(lp);
        if (in != node->down) {
          node->down = in;
          repaint();
        }
      }
      if (!node->hot) {
        node->hot = true;
        TrackLeave(node);
        repaint();
      }
      return 0;
    case WM_MOUSELEAVE:
      node->hot = false;
      repaint();
      return 0;
    case WM_TIMER:
      if (wp == kHoverTimer) {
        POINT p;
        GetCursorPos(&p);
        if (WindowFromPoint(p) != hwnd) {
          KillTimer(hwnd, kHoverTimer);
          node->hot = false;
          repaint();
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      node->tracking = true;
      node->down = true;
      repaint();
      return 0;
    case WM_LBUTTONUP:
      if (node->tracking) {
        const bool in = inside(lp);
        node->tracking = false;
        node->down = false;
        ReleaseCapture();
        node->hot = in;
        repaint();
        UpdateWindow(hwnd);  // the face comes up before the handler runs
        // A click may hide the form or change anything else: touch nothing
        // of ours after it.
        if (in) node->control->Click();
      }
      return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (node->tracking) {
        node->tracking = false;
        node->down = false;
        if (msg == WM_CANCELMODE) ReleaseCapture();
        repaint();
      }
      return 0;
    case WM_ENABLE:
      if (wp == 0) node->hot = false;
      repaint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void TWin32Backend::TrackLeave(Node* node) {
  if (trackMouseEvent_ != nullptr) {
    TRACKMOUSEEVENT t{};
    t.cbSize = sizeof t;
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = node->hwnd;
    if (trackMouseEvent_(&t)) return;
  }
  SetTimer(node->hwnd, kHoverTimer, 100, nullptr);
}

// ---------------------------------------------------------------- painting

void TWin32Backend::PaintWindow(Node* node) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(node->hwnd, &ps);
  {
    TBufferedPaint buffer(dc, ps.rcPaint);
    PaintContent(node, buffer.Dc());
  }
  EndPaint(node->hwnd, &ps);
}

// A container's face and the labels on it, in the container's client
// coordinates. Labels are drawn by their parent, as Delphi does, so
// transparent and overlapping ones come out right.
void TWin32Backend::PaintContent(Node* container, HDC dc) {
  TControl* c = container->control;
  if (c == nullptr) return;
  switch (container->kind) {
    case Kind::Panel:
      PaintPanelFace(dc, *static_cast<TPanel*>(c), FontOf(c));
      break;
    case Kind::GroupBox:
      PaintGroupBoxFace(dc, *static_cast<TGroupBox*>(c), FontOf(c));
      break;
    default: {
      RECT r;
      GetClientRect(container->hwnd, &r);
      FillSolid(dc, r, ColorOf(c->Color()));
      if (auto* graphic = dynamic_cast<TGraphicControl*>(c)) {
        TGdiCanvas canvas(dc, fonts_);
        graphic->Paint(canvas);
      }
      break;
    }
  }
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) clip = RECT{-32768, -32768, 32767, 32767};
  for (TControl* child : c->Children()) {
    if (!child->Visible()) continue;
    auto* label = dynamic_cast<TLabel*>(child);
    if (label == nullptr) continue;
    const RECT bounds = BoundsOf(label);
    RECT common;
    if (IntersectRect(&common, &bounds, &clip)) PaintLabel(dc, *label, FontOf(label));
  }
}

// A label's own window shows its parent's content for its rectangle.
void TWin32Backend::PaintLabelWindow(Node* node) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(node->hwnd, &ps);
  Node* parent = OurNode(GetParent(node->hwnd));
  if (parent != nullptr && parent->control != nullptr) {
    TBufferedPaint buffer(dc, ps.rcPaint);
    HDC paint = buffer.Dc();
    OffsetViewportOrgEx(paint, -node->control->Left(), -node->control->Top(), nullptr);
    PaintContent(parent, paint);
  }
  EndPaint(node->hwnd, &ps);
}

void TWin32Backend::PaintSpeedButton(Node* node, HDC dc) {
  const auto& button = *static_cast<TRxSpeedButton*>(node->control);
  RECT r;
  GetClientRect(node->hwnd, &r);
  FillSolid(dc, r, ColorOf(button.Color()));
  const bool enabled = button.Enabled();
  if (button.Flat) {
    if (node->down)
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (node->hot && enabled)
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  } else {
    DrawEdge(dc, &r, node->down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  }
  RECT content = r;
  if (node->down) OffsetRect(&content, 1, 1);
  HGDIOBJ old = SelectObject(dc, FontOf(&button));
  DrawGlyphAndCaption(dc, content, GlyphFor(node->control, button.Glyph), 0, 1, button.Caption(),
                      ColorOf(button.Font().Color), enabled);
  SelectObject(dc, old);
}

const TGlyph* TWin32Backend::GlyphFor(TControl* control, int resourceId) {
  if (resourceId == 0) return nullptr;
  TForm* form = control->ParentForm();
  const int scale = PictureScale(form != nullptr ? form->PixelsPerInch() : pixelsPerInch_);
  if (const TGlyph* glyph = resources_.Glyph(ScaledPictureId(resourceId, scale))) return glyph;
  return resources_.Glyph(resourceId);
}

void TWin32Backend::DrawBitBtn(Node* node, const DRAWITEMSTRUCT& dis) {
  const auto& button = *static_cast<TBitBtn*>(node->control);
  TBufferedPaint buffer(dis.hDC, dis.rcItem);
  HDC dc = buffer.Dc();
  const bool down = (dis.itemState & ODS_SELECTED) != 0;
  const bool focused = (dis.itemState & ODS_FOCUS) != 0;
  const bool enabled = (dis.itemState & ODS_DISABLED) == 0 && button.Enabled();

  // Delphi's TBitBtn: a dark frame while focused, a flat sunken face while
  // pressed, the classic push-button face otherwise.
  RECT r = dis.rcItem;
  FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
  if (focused) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (down) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (enabled ? 0 : DFCS_INACTIVE));
  }
  RECT content = dis.rcItem;
  InflateRect(&content, -2, -2);
  if (down) OffsetRect(&content, 1, 1);
  HGDIOBJ old = SelectObject(dc, FontOf(&button));
  const int index = (!enabled && button.NumGlyphs > 1) ? 1 : 0;
  DrawGlyphAndCaption(dc, content, GlyphFor(node->control, button.Glyph), index, button.NumGlyphs,
                      button.Caption(), ColorOf(button.Font().Color), enabled);
  SelectObject(dc, old);
  if (focused && (dis.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT f = dis.rcItem;
    InflateRect(&f, -4, -4);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &f);
  }
}

// ---------------------------------------------------------------- controls

void TWin32Backend::ControlChanged(TControl* control) {
  if (control->Handle == nullptr) {
    // Changes made while a form is being built come before its type is
    // complete; the windows are made from the message loop, once it is.
    if (control->Parent() == nullptr || control->Parent()->Handle != nullptr) {
      if (std::find(pending_.begin(), pending_.end(), control) == pending_.end()) pending_.push_back(control);
      if (!pendingPosted_ && util_.hwnd != nullptr) {
        pendingPosted_ = true;
        PostMessageA(util_.hwnd, kRealizeMessage, 0, 0);
      }
    }
    return;
  }
  Node* node = NodeOf(control);
  if (node == nullptr || node->control == nullptr) return;
  if (node->kind == Kind::Form) {
    ApplyForm(node);
    return;
  }
  AutoSize(control);
  if (TControl* parent = control->Parent(); parent != nullptr && parent->Handle != nullptr) {
    Layout(parent);
    for (TControl* sibling : parent->Children())
      if (Node* n = NodeOf(sibling); n != nullptr && n->control != nullptr) Apply(n);
  } else {
    Apply(node);
  }
  Layout(control);
  for (TControl* child : control->Children())
    if (Node* n = NodeOf(child); n != nullptr && n->control != nullptr) Apply(n);
}

void TWin32Backend::ControlDestroyed(TControl* control) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), control), pending_.end());
  HWND hwnd = static_cast<HWND>(control->Handle);
  if (hwnd == nullptr) return;
  control->Handle = nullptr;
  Node* node = OurNode(hwnd);
  bool form = false;
  if (node != nullptr) {
    form = node->kind == Kind::Form;
    if (node->kind == Kind::Label) InvalidateLabelArea(GetParent(hwnd), node->bounds, node->bounds);
    node->control = nullptr;  // the object is half gone: no more calls into it
  }
  DestroyWindow(hwnd);
  if (form) UpdateTaskbar();
}

void TWin32Backend::RealizePending() {
  pendingPosted_ = false;
  std::vector<TControl*> list;
  list.swap(pending_);
  for (TControl* c : list) {
    if (c->Handle != nullptr) continue;
    if (c->Parent() == nullptr) {
      if (auto* form = dynamic_cast<TForm*>(c)) {
        RealizeForm(form);
        if (form->Visible()) FormShow(form);
      }
    } else if (c->Parent()->Handle != nullptr) {
      RealizeControl(c);
      ControlChanged(c);  // lays out its siblings too
    }
  }
}

void TWin32Backend::AutoSize(TControl* control) {
  auto* label = dynamic_cast<TLabel*>(control);
  if (label == nullptr || !label->AutoSize) return;
  const SIZE size = MeasureLabel(*label, FontOf(label));
  int left = label->Left();
  if (label->Alignment == taRightJustify) left += label->Width() - size.cx;
  if (left != label->Left() || size.cx != label->Width() || size.cy != label->Height())
    label->UpdateBounds(left, label->Top(), size.cx, size.cy);
}

// Delphi's alignment: top ones first, then bottom, left, right, and the
// client one takes what is left; hidden controls take no room.
void TWin32Backend::Layout(TControl* container) {
  std::vector<TControl*> aligned;
  for (TControl* child : container->Children())
    if (child->Align() != alNone && child->Visible()) aligned.push_back(child);
  if (aligned.empty()) return;

  RECT r{0, 0, container->Width(), container->Height()};
  if (auto* panel = dynamic_cast<TPanel*>(container)) {
    r = PanelInterior(*panel);
  } else if (dynamic_cast<TGroupBox*>(container) != nullptr) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(container));
    SIZE size{};
    GetTextExtentPoint32A(dc, "0", 1, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    r.top += size.cy;
    InflateRect(&r, -2, -2);
  }

  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : aligned)
      if (c->Align() == align) list.push_back(c);
    std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
      switch (align) {
        case alTop: return a->Top() < b->Top();
        case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
        case alLeft: return a->Left() < b->Left();
        case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
        default: return false;
      }
    });
    for (TControl* c : list) {
      int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
      switch (align) {
        case alTop:
          h = c->Height();
          r.top += h;
          break;
        case alBottom:
          h = c->Height();
          y = r.bottom - h;
          r.bottom -= h;
          break;
        case alLeft:
          w = c->Width();
          r.left += w;
          break;
        case alRight:
          w = c->Width();
          x = r.right - w;
          r.right -= w;
          break;
        default:
          break;
      }
      if (x != c->Left() || y != c->Top() || w != c->Width() || h != c->Height())
        c->UpdateBounds(x, y, std::max(w, 0), std::max(h, 0));
    }
  }
}

void TWin32Backend::RealizeForm(TForm* form) {
  if (form->Handle != nullptr) return;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), form), pending_.end());

  // Sizes first: auto-sized labels, then the aligned controls, top down.
  std::vector<TControl*> stack{form};
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    for (TControl* child : c->Children()) AutoSize(child);
    Layout(c);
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

  auto* node = new Node(Kind::Form);
  node->control = form;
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
  PlaceForm(node, POINT{placed.left, placed.top});
  node->caption = form->Caption();
  node->font = form->Font();
  node->color = form->Color();
  if ((s.style & WS_SYSMENU) != 0) {
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(resources_.AppIcon(false)));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(resources_.AppIcon(true)));
  }
  RealizeChildren(form);
}

void TWin32Backend::RealizeChildren(TControl* parent) {
  for (TControl* child : parent->Children()) RealizeControl(child);
}

void TWin32Backend::RealizeControl(TControl* control) {
  if (control->Handle != nullptr || control->Parent() == nullptr) return;
  HWND parent = static_cast<HWND>(control->Parent()->Handle);
  if (parent == nullptr) return;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), control), pending_.end());

  const Kind kind = KindOf(control);
  auto* node = new Node(kind);
  node->control = control;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const char* cls = kPanelClass;
  switch (kind) {
    case Kind::Label:
      cls = kLabelClass;
      break;
    case Kind::GroupBox:
      cls = "BUTTON";
      style |= BS_GROUPBOX | WS_CLIPCHILDREN;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case Kind::BitBtn:
      cls = "BUTTON";
      style |= BS_OWNERDRAW | WS_TABSTOP;
      break;
    case Kind::SpeedButton:
      cls = kSpeedButtonClass;
      break;
    case Kind::ListView:
      cls = WC_LISTVIEWA;
      style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
      if (static_cast<TListView*>(control)->OwnerData) style |= LVS_OWNERDATA;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case Kind::Edit:
      cls = "EDIT";
      style |= ES_AUTOHSCROLL | WS_TABSTOP;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    default:
      style |= WS_CLIPCHILDREN;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
  }
  // Windows' own classes, which we subclass.
  const bool button = kind == Kind::GroupBox || kind == Kind::BitBtn || kind == Kind::ListView || kind == Kind::Edit;
  // The button class paints as soon as it is visible: subclass it first.
  if (control->Visible() && !button) style |= WS_VISIBLE;
  if (!control->Enabled()) style |= WS_DISABLED;
  const RECT b = BoundsOf(control);
  HWND hwnd = CreateWindowExA(exStyle, cls, control->Caption().c_str(), style, b.left, b.top,
                              b.right - b.left, b.bottom - b.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId_++)),
                              instance_, node);
  if (hwnd == nullptr) {
    if (button) delete node;  // only our own classes took it over
    return;
  }
  if (button) {
    node->hwnd = hwnd;
    control->Handle = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(node));
    node->baseProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc)));
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control)), FALSE);
    if (control->Visible()) ShowWindow(hwnd, SW_SHOWNA);
  }
  node->bounds = b;
  node->caption = control->Caption();
  node->visible = control->Visible();
  node->enabled = control->Enabled();
  node->font = control->Font();
  node->color = control->Color();
  // The parent draws its labels: their own windows cover no pixels, so a
  // label shown, hidden or changed is painted once, by the parent alone.
  if (kind == Kind::Label) SetWindowRgn(hwnd, CreateRectRgn(0, 0, 0, 0), FALSE);
  if (kind == Kind::ListView) SyncListView(node);
  if (kind == Kind::Edit) {
    const int limit = static_cast<TEdit*>(control)->MaxLength;
    if (limit > 0) SendMessageA(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  }
  RealizeChildren(control);
}

// Brings a window in line with its control, touching only what changed.
void TWin32Backend::Apply(Node* node) {
  if (node->kind == Kind::ListView) SyncListView(node);
  TControl* c = node->control;
  HWND hwnd = node->hwnd;
  const RECT want = BoundsOf(c);
  const RECT old = node->bounds;
  const bool moved = !EqualRect(&want, &old);
  const bool captionChanged = c->Caption() != node->caption;
  const bool visibleChanged = c->Visible() != node->visible;
  const bool enabledChanged = c->Enabled() != node->enabled;
  const bool fontChanged = !(c->Font() == node->font);
  const bool colorChanged = c->Color() != node->color;
  if (!moved && !captionChanged && !visibleChanged && !enabledChanged && !fontChanged && !colorChanged)
    return;
  node->bounds = want;
  node->caption = c->Caption();
  node->visible = c->Visible();
  node->enabled = c->Enabled();
  node->font = c->Font();
  node->color = c->Color();

  if (captionChanged) SetWindowTextA(hwnd, c->Caption().c_str());
  if (fontChanged && node->baseProc != nullptr)
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c)), FALSE);

  if (node->kind == Kind::Label) {
    // The parent draws labels: repaint just the old and new rectangles there.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS;
    if (visibleChanged) flags |= c->Visible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (!moved) flags |= SWP_NOMOVE | SWP_NOSIZE;
    if (moved || visibleChanged)
      SetWindowPos(hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top, flags);
    if (enabledChanged) EnableWindow(hwnd, c->Enabled());
    InvalidateLabelArea(GetParent(hwnd), old, want);
    return;
  }

  if (moved)
    SetWindowPos(hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (visibleChanged) {
    if (!c->Visible() && node->tracking) ReleaseCapture();
    node->hot = false;
    ShowWindow(hwnd, c->Visible() ? SW_SHOWNA : SW_HIDE);
  }
  if (enabledChanged) EnableWindow(hwnd, c->Enabled());
  if (captionChanged || fontChanged || colorChanged || enabledChanged)
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TWin32Backend::ApplyForm(Node* node) {
  auto* form = static_cast<TForm*>(node->control);
  HWND hwnd = node->hwnd;
  if (form->Caption() != node->caption) {
    node->caption = form->Caption();
    SetWindowTextA(hwnd, form->Caption().c_str());
  }
  const RECT want = BoundsOf(form);
  if (!EqualRect(&want, &node->bounds)) {
    const SIZE size = WindowSizeFor(hwnd, form->Width(), form->Height());
    node->bounds = want;
    SetWindowPos(hwnd, nullptr, want.left, want.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!(form->Font() == node->font) || form->Color() != node->color) {
    node->font = form->Font();
    node->color = form->Color();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  Layout(form);
  for (TControl* child : form->Children())
    if (Node* n = NodeOf(child); n != nullptr && n->control != nullptr) Apply(n);
}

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

void TWin32Backend::PlaceForm(Node* node, POINT place) {
  auto* form = static_cast<TForm*>(node->control);
  const TRect frame = FrameInsets(*form);
  const TRect wanted{place.x, place.y, place.x + frame.Left + form->Width() + frame.Right,
                     place.y + frame.Top + form->Height() + frame.Bottom};
  const TRect r = KeepInside(wanted, WorkArea(wanted));
  SetWindowPos(node->hwnd, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(node->hwnd, &client);
  form->UpdateBounds(r.Left, r.Top, client.right, client.bottom);
  node->bounds = BoundsOf(form);
}

// The form re-scales its controls from the old value to the new (or to less,
// to fit the new screen); the window takes the form's size at the place
// Windows suggests.
void TWin32Backend::DpiChanged(Node* node, int pixelsPerInch, const RECT& suggested) {
  auto* form = static_cast<TForm*>(node->control);
  if (Application != nullptr)
    Application->Dispatch([&] { form->DpiChanged(pixelsPerInch, ToTRect(suggested)); });
  else
    form->DpiChanged(pixelsPerInch, ToTRect(suggested));
  if (node->control == nullptr) return;
  PlaceForm(node, POINT{suggested.left, suggested.top});
  Layout(form);
  for (TControl* child : form->Children())
    if (Node* n = NodeOf(child); n != nullptr && n->control != nullptr) Apply(n);
  RedrawWindow(node->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TWin32Backend::InvalidateLabelArea(HWND parent, const RECT& a, const RECT& b) {
  if (parent == nullptr) return;
  RECT area;
  UnionRect(&area, &a, &b);
  RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE);
}

// ---------------------------------------------------------------- forms

void TWin32Backend::FormShow(TForm* form) {
  if (form->Handle == nullptr) RealizeForm(form);
  Node* node = NodeOf(form);
  if (node == nullptr) return;
  UpdateTaskbar();
  if (IsIconic(app_.hwnd)) ShowWindow(app_.hwnd, SW_RESTORE);
  node->visible = true;
  ShowWindow(node->hwnd, SW_SHOW);
  SetForegroundWindow(node->hwnd);
  BringWindowToTop(node->hwnd);
}

void TWin32Backend::FormHide(TForm* form) {
  Node* node = NodeOf(form);
  if (node != nullptr) {
    node->visible = false;
    ShowWindow(node->hwnd, SW_HIDE);
  }
  UpdateTaskbar();
}

void TWin32Backend::FormBringToFront(TForm* form) {
  Node* node = NodeOf(form);
  if (node == nullptr || !form->Visible()) return;
  if (IsIconic(app_.hwnd)) ShowWindow(app_.hwnd, SW_RESTORE);
  SetForegroundWindow(node->hwnd);
  BringWindowToTop(node->hwnd);
}

// Windows hides the owned forms of a minimized owner by itself, Wine does
// not: hide them ourselves, and show them again when the owner comes back.
void TWin32Backend::MinimizeApp() {
  for (Node* form : forms_)
    if (IsWindowVisible(form->hwnd)) ShowWindow(form->hwnd, SW_HIDE);
  ShowWindow(app_.hwnd, SW_MINIMIZE);
}

// The task-bar button is there while any form is visible.
void TWin32Backend::UpdateTaskbar() {
  if (app_.hwnd == nullptr) return;
  bool any = false;
  for (Node* form : forms_)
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

void TWin32Backend::FocusForm(Node* form) {
  if (form == nullptr || form->control == nullptr || !IsWindowVisible(form->hwnd)) {
    form = nullptr;
    for (Node* f : forms_)
      if (f->control != nullptr && IsWindowVisible(f->hwnd)) {
        form = f;
        break;
      }
  }
  if (form != nullptr && IsWindowEnabled(form->hwnd)) SetForegroundWindow(form->hwnd);
}

bool TWin32Backend::IsFormWindow(HWND hwnd) const {
  for (const Node* form : forms_)
    if (form->hwnd == hwnd) return true;
  return false;
}

HWND TWin32Backend::ActiveFormWindow() const {
  HWND active = GetActiveWindow();
  if (active != nullptr && IsFormWindow(active) && IsWindowVisible(active)) return active;
  return nullptr;
}

// ---------------------------------------------------------------- timers

void TWin32Backend::TimerChanged(TTimer* timer) {
  TimerDestroyed(timer);
  if (!timer->Running() || util_.hwnd == nullptr) return;
  // A fresh id at every start: a tick of the old schedule still queued
  // finds nothing.
  const UINT_PTR id = nextTimerId_++;
  if (SetTimer(util_.hwnd, id, timer->Interval(), nullptr) == 0) return;
  timerIds_[timer] = id;
  timers_[id] = timer;
}

void TWin32Backend::TimerDestroyed(TTimer* timer) {
  auto it = timerIds_.find(timer);
  if (it == timerIds_.end()) return;
  KillTimer(util_.hwnd, it->second);
  timers_.erase(it->second);
  timerIds_.erase(it);
}

// ---------------------------------------------------------------- tray

void TWin32Backend::TrayChanged(TRxTrayIcon* owner) {
  auto* tray = static_cast<Tray*>(owner->Handle);
  if (tray == nullptr) {
    tray = new Tray(owner, nextTrayId_++);
    owner->Handle = tray;
    trays_.push_back(tray);
  }
  if (owner->Active())
    ShowTray(tray);
  else
    RemoveTray(tray);
}

void TWin32Backend::TrayDestroyed(TRxTrayIcon* owner) {
  auto* tray = static_cast<Tray*>(owner->Handle);
  if (tray == nullptr) return;
  RemoveTray(tray);
  trays_.erase(std::remove(trays_.begin(), trays_.end(), tray), trays_.end());
  owner->Handle = nullptr;
  delete tray;
}

void TWin32Backend::ShowTray(Tray* tray) {
  HICON icon = resources_.SmallIcon(tray->owner->CurrentIcon());
  // Every shell shows 63 characters; that of Windows 2000 and ME on shows
  // 127, in lines. The older ones have one line only.
  std::string tip = shell5_ ? tray->owner->Hint().substr(0, sizeof(NOTIFYICONDATAA{}.szTip) - 1)
                            : tray->owner->ShownTip();
  if (!shell5_) std::replace(tip.begin(), tip.end(), '\n', ' ');
  if (tray->shown && icon == tray->icon && tip == tray->tip) return;
  NOTIFYICONDATAA nid{};
  nid.cbSize = shell5_ ? kNotifyIconDataV2Size : kNotifyIconDataV1Size;
  nid.hWnd = util_.hwnd;
  nid.uID = tray->id;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = icon;
  std::strncpy(nid.szTip, tip.c_str(), sizeof nid.szTip - 1);
  bool ok = Shell_NotifyIconA(tray->shown ? NIM_MODIFY : NIM_ADD, &nid) != FALSE;
  // A tray that lost our icon (its host restarted) takes it back with ADD.
  if (!ok && tray->shown) ok = Shell_NotifyIconA(NIM_ADD, &nid) != FALSE;
  tray->shown = ok;
  if (ok) {
    tray->icon = icon;
    tray->tip = tip;
  }
}

bool TWin32Backend::TrayBalloon(TRxTrayIcon* owner, const std::string& title, const std::string& text) {
  auto* tray = static_cast<Tray*>(owner->Handle);
  if (!shell5_ || tray == nullptr || !tray->shown) return false;
  NOTIFYICONDATAA nid{};
  nid.cbSize = kNotifyIconDataV2Size;
  nid.hWnd = util_.hwnd;
  nid.uID = tray->id;
  nid.uFlags = NIF_INFO;
  std::strncpy(nid.szInfo, text.c_str(), sizeof nid.szInfo - 1);
  std::strncpy(nid.szInfoTitle, title.c_str(), sizeof nid.szInfoTitle - 1);
  nid.uTimeout = 15000;  // the shell keeps it between 10 and 30 s
  nid.dwInfoFlags = kNiifWarning;
  return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

void TWin32Backend::RemoveTray(Tray* tray) {
  if (!tray->shown) return;
  NOTIFYICONDATAA nid{};
  nid.cbSize = kNotifyIconDataV1Size;
  nid.hWnd = util_.hwnd;
  nid.uID = tray->id;
  Shell_NotifyIconA(NIM_DELETE, &nid);
  tray->shown = false;
}

void TWin32Backend::TrayMessage(WPARAM id, LPARAM mouse) {
  TRxTrayIcon* owner = nullptr;
  for (Tray* tray : trays_)
    if (tray->id == id) owner = tray->owner;
  if (owner == nullptr) return;
  switch (static_cast<UINT>(mouse)) {
    case WM_LBUTTONDBLCLK:
      owner->DblClick();
      break;
    case WM_RBUTTONUP: {
      POINT p{};
      GetCursorPos(&p);
      owner->RightButtonUp(p.x, p.y);
      break;
    }
    default:
      break;
  }
}

void TWin32Backend::PopupMenu(TPopupMenu* menu, int x, int y) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  const std::vector<TMenuItem*> items = menu->Items();
  for (std::size_t i = 0; i < items.size(); ++i)
    AppendMenuA(popup, MF_STRING, i + 1, items[i]->Caption().c_str());
  // Without the foreground the menu would not close on a click elsewhere;
  // the posted message lets a second opening work (Q135788).
  SetForegroundWindow(util_.hwnd);
  const int chosen = static_cast<int>(TrackPopupMenu(
      popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN, x, y, 0, util_.hwnd, nullptr));
  PostMessageA(util_.hwnd, WM_NULL, 0, 0);
  DestroyMenu(popup);
  const std::vector<TMenuItem*>& now = menu->Items();
  if (chosen > 0 && static_cast<std::size_t>(chosen) <= now.size() && now[chosen - 1] == items[chosen - 1])
    now[chosen - 1]->Click();
}

// ---------------------------------------------------------------- another copy

// The hidden utility window carries the name as its title, so a second copy
// finds exactly the first copy of its own folder with FindWindowA and posts
// to it; copies of other folders carry other names.
void TWin32Backend::ListenForShowRequests(const std::string& name) { SetWindowTextA(util_.hwnd, name.c_str()); }

bool TWin32Backend::PostShowRequest(const std::string& name) {
  if (name.empty()) return false;
  // The first copy names its window just after it takes the folder: give it
  // a moment when both were started at once.
  HWND first = nullptr;
  for (int tries = 0; tries < 40; ++tries) {
    first = FindWindowA(kUtilClass, name.c_str());
    if (first != nullptr) break;
    Sleep(50);
  }
  return first != nullptr && first != util_.hwnd && PostMessageA(first, kShowRequestMessage, 0, 0) != FALSE;
}

// ---------------------------------------------------------------- message boxes and loop

int TWin32Backend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBoxA(ActiveFormWindow(), text.c_str(), caption.c_str(), flags | MB_TASKMODAL);
}

void TWin32Backend::Deliver(MSG& msg) {
  // Tab and the arrow keys move between the controls of a form.
  if (msg.hwnd != nullptr && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    HWND root = msg.hwnd;
    while ((GetWindowLongA(root, GWL_STYLE) & WS_CHILD) != 0) {
      HWND parent = GetParent(root);
      if (parent == nullptr) break;
      root = parent;
    }
    if (IsFormWindow(root) && IsDialogMessageA(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void TWin32Backend::Run() {
  MSG msg;
  while (!quit_) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Deliver(msg);
  }
  quit_ = true;
}

void TWin32Backend::Terminate() { PostQuitMessage(0); }

int TWin32Backend::ShowModal(TForm* form) {
  std::vector<HWND> disabled;
  for (Node* f : forms_)
    if (f->control != form && IsWindowEnabled(f->hwnd)) {
      EnableWindow(f->hwnd, FALSE);
      disabled.push_back(f->hwnd);
    }
  form->Show();
  MSG msg;
  while (!quit_ && form->Visible() && form->ModalResult == 0) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      quit_ = true;  // Run ends when the handler returns
      break;
    }
    Deliver(msg);
  }
  // The owner comes back before the box goes, so the focus returns to it.
  for (HWND hwnd : disabled)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  if (form->Visible()) form->Hide();
  return form->ModalResult;
}

void TWin32Backend::ControlInvalidated(TControl* control) {
  if (Node* node = NodeOf(control)) InvalidateRect(node->hwnd, nullptr, FALSE);
}

void TWin32Backend::ProcessMessages() {
  MSG msg;
  while (!quit_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit_ = true;  // Run sees it when the handler returns
      break;
    }
    Deliver(msg);
  }
}

}  // namespace win32
