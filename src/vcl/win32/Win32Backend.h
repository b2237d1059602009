// The Windows back end: every control is a real window (labels too, so other
// programs can read their text), timers run on one hidden window, the tray
// icon goes through Shell_NotifyIconA. Only the A functions are used, so the
// 32-bit build runs on Windows 95 as well.
//
// Its parts, a file each: the windows and the dispatch of their messages
// (Win32Backend.cpp), the windows of the controls made and kept in step
// (Win32Realize.cpp) and one class per kind of control (Win32Window.h:
// containers and labels, buttons, the edit box, the list view, forms), the
// tray (Win32Tray.cpp), timers and the message loop (Win32Loop.cpp), message
// and Save As boxes (Win32Dialogs.cpp), GDI (Win32Paint.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vcl/Backend.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Paint.h"
#include "vcl/win32/Win32Tray.h"
#include "vcl/win32/Win32Window.h"

namespace win32 {

class TFormWindow;

class TWin32Backend final : public TBackend {
 public:
  explicit TWin32Backend(HINSTANCE instance);
  ~TWin32Backend() override;
  TWin32Backend(const TWin32Backend&) = delete;
  TWin32Backend& operator=(const TWin32Backend&) = delete;

  void TimerChanged(TTimer* timer) override;  // Win32Loop.cpp
  void TimerDestroyed(TTimer* timer) override;
  void ControlChanged(TControl* control) override;  // Win32Realize.cpp
  void ControlDestroyed(TControl* control) override;
  void ControlInvalidated(TControl* control) override;
  void FormShow(TForm* form) override;  // Win32Forms.cpp
  void FormHide(TForm* form) override;
  void FormBringToFront(TForm* form) override;
  void TrayChanged(TRxTrayIcon* tray) override { tray_.Changed(tray); }
  void TrayDestroyed(TRxTrayIcon* tray) override { tray_.Destroyed(tray); }
  bool TrayBalloon(TRxTrayIcon* tray, const std::string& title, const std::string& text) override {
    return tray_.Balloon(tray, title, text);
  }
  void PopupMenu(TPopupMenu* menu, int x, int y) override;  // Win32Tray.cpp
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;  // Win32Dialogs.cpp
  bool SaveFileDialog(TSaveDialog& dialog) override;
  void ListenForShowRequests(const std::string& name) override;
  bool PostShowRequest(const std::string& name) override;
  void Run() override;  // Win32Loop.cpp
  void Terminate() override;
  void ProcessMessages() override;
  int ShowModal(TForm* form) override;
  int PixelsPerInch() override { return pixelsPerInch_; }
  int TextHeight(const TFont& font) override;  // Win32Realize.cpp
  int TextWidth(const std::string& text, const TFont& font) override;
  TRect WorkArea(const TRect& around) override;  // Win32Forms.cpp
  TRect FrameInsets(const TForm& form) override;

  LRESULT HandleMessage(TWindow* window, UINT msg, WPARAM wp, LPARAM lp);
  HWND AppWindow() const { return app_.hwnd; }
  bool IsBackendWindow(const TWindow* window) const { return window == &app_ || window == &util_; }

  // For the windows of the controls (Win32Window.h).
  HINSTANCE Instance() const { return instance_; }
  HFONT FontOf(const TControl* control) { return fonts_.Get(control->Font()); }
  TFontCache& Fonts() { return fonts_; }
  // The picture of a button at the scale nearest to its form's.
  const TGlyph* GlyphFor(TControl* control, int resourceId);
  // An auto-sized label takes the size of its caption.
  void AutoSize(TControl& control);
  // Makes the windows of a control and of the ones on it.
  void RealizeControl(TControl* control);
  // Sends WM_MOUSELEAVE to the window once the mouse leaves it.
  void TrackLeave(HWND hwnd);

 private:
  friend class TFormWindow;

  // The application's window and the hidden one.
  LRESULT AppMessage(TBackendWindow& window, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT UtilMessage(TBackendWindow& window, UINT msg, WPARAM wp, LPARAM lp);

  // Windows of the controls (Win32Realize.cpp).
  void RealizePending();
  void RealizeChildren(TControl* parent);

  // Forms and the task-bar button (Win32Forms.cpp).
  void RealizeForm(TForm* form);
  void UpdateTaskbar();
  void MinimizeApp();
  void FocusForm(TControlWindow* form);
  HWND ActiveFormWindow() const;
  bool IsFormWindow(HWND hwnd) const;
  // Puts the form's window at `place` (its size the form's), moved inside
  // the work area of its screen.
  void PlaceForm(TControlWindow& window, POINT place);
  void DpiChanged(TFormWindow& window, int pixelsPerInch, const RECT& suggested);

  // The message loop (Win32Loop.cpp).
  void Deliver(MSG& msg);
  void TimerTick(UINT_PTR id);

  HINSTANCE instance_;
  TBackend* previous_ = nullptr;
  TBackendWindow app_;
  TBackendWindow util_;
  std::vector<TControlWindow*> forms_;
  TControlWindow* lastActive_ = nullptr;
  std::vector<TControl*> pending_;  // in the order they asked
  bool pendingPosted_ = false;
  bool quit_ = false;
  UINT taskbarCreated_ = 0;
  int nextControlId_ = 100;

  std::map<TTimer*, UINT_PTR> timerIds_;
  std::map<UINT_PTR, TTimer*> timers_;
  UINT_PTR nextTimerId_ = 1;

  TFontCache fonts_;
  TResourceCache resources_;
  TTrayIcons tray_;
  using TrackMouseEventFn = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
  TrackMouseEventFn trackMouseEvent_ = nullptr;

  // comdlg32.dll, loaded the first time a Save As box is asked for, so the
  // program's imports stay what every Windows has loaded anyway.
  HMODULE comdlg_ = nullptr;

  // The screen's value at start; the per-window one where Windows 10 1607
  // and later offer it, looked up at run time so the program loads on 95.
  int pixelsPerInch_ = 96;
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  GetDpiForWindowFn getDpiForWindow_ = nullptr;
  // The screens' own work areas where Windows tells screens apart (98 and
  // 2000 on), looked up at run time too.
  using MonitorFromRectFn = HMONITOR(WINAPI*)(LPCRECT, DWORD);
  using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
  MonitorFromRectFn monitorFromRect_ = nullptr;
  GetMonitorInfoFn getMonitorInfo_ = nullptr;
};

// Messages the back end posts to itself.
constexpr UINT kRealizeMessage = WM_APP + 1;
constexpr UINT kTrayMessage = WM_APP + 2;
constexpr UINT kActivateFormMessage = WM_APP + 3;
constexpr UINT kShowRequestMessage = WM_APP + 4;

}  // namespace win32
