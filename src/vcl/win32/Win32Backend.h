// The Windows back end: every control is a real window (labels too, so other
// programs can read their text), timers run on one hidden window, the tray
// icon goes through Shell_NotifyIconA. Only the A functions are used, so the
// 32-bit build runs on Windows 95 as well.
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

namespace win32 {

enum class Kind { App, Util, Form, Panel, Label, GroupBox, BitBtn, SpeedButton, ListView, Edit, Other };

// What we keep per window, found through GWLP_USERDATA.
struct Node {
  explicit Node(Kind k) : kind(k) {}
  Kind kind;
  TControl* control = nullptr;  // null once the control is gone
  HWND hwnd = nullptr;
  WNDPROC baseProc = nullptr;   // the BUTTON class's own, for the ones we subclass

  // What the window shows now, so we touch it only when something changes.
  RECT bounds{};
  std::string caption;
  bool visible = false;
  bool enabled = true;
  TFont font;
  TColor color = 0;

  // Speed buttons.
  bool hot = false;
  bool down = false;
  bool tracking = false;

  // Forms: the control that had the focus when the form lost activation.
  HWND savedFocus = nullptr;

  // List views: the rows and the selection shown, and whether we are
  // setting them (so the list's own notices are not taken for the user's).
  int generation = -1;
  int selected = -1;
  bool syncing = false;
};

class TWin32Backend final : public TBackend {
 public:
  explicit TWin32Backend(HINSTANCE instance);
  ~TWin32Backend() override;
  TWin32Backend(const TWin32Backend&) = delete;
  TWin32Backend& operator=(const TWin32Backend&) = delete;

  void TimerChanged(TTimer* timer) override;
  void TimerDestroyed(TTimer* timer) override;
  void ControlChanged(TControl* control) override;
  void ControlDestroyed(TControl* control) override;
  void FormShow(TForm* form) override;
  void FormHide(TForm* form) override;
  void FormBringToFront(TForm* form) override;
  void TrayChanged(TRxTrayIcon* tray) override;
  void TrayDestroyed(TRxTrayIcon* tray) override;
  bool TrayBalloon(TRxTrayIcon* tray, const std::string& title, const std::string& text) override;
  void PopupMenu(TPopupMenu* menu, int x, int y) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  bool SaveFileDialog(TSaveDialog& dialog) override;  // Win32SaveDialog.cpp
  void ListenForShowRequests(const std::string& name) override;
  bool PostShowRequest(const std::string& name) override;
  void Run() override;
  void Terminate() override;
  void ProcessMessages() override;
  int PixelsPerInch() override { return pixelsPerInch_; }
  TRect WorkArea(const TRect& around) override;
  TRect FrameInsets(const TForm& form) override;
  int TextWidth(const std::string& text, const TFont& font) override;
  int ShowModal(TForm* form) override;
  void ControlInvalidated(TControl* control) override;

  LRESULT HandleMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT CallBase(Node* node, UINT msg, WPARAM wp, LPARAM lp);

  HWND AppWindow() const { return app_.hwnd; }

 private:
  struct Tray;

  // comdlg32.dll, loaded the first time a Save As box is asked for, so the
  // program's imports stay what every Windows has loaded anyway.
  HMODULE comdlg_ = nullptr;

  // Windows of the controls.
  void RealizePending();
  void RealizeForm(TForm* form);
  void RealizeChildren(TControl* parent);
  void RealizeControl(TControl* control);
  void Layout(TControl* container);
  void AutoSize(TControl* control);
  void Apply(Node* node);
  void ApplyForm(Node* node);
  void InvalidateLabelArea(HWND parent, const RECT& a, const RECT& b);

  // Messages per kind of window.
  LRESULT AppMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT UtilMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT FormMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT SpeedButtonMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT GroupBoxMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp);
  bool ContainerMessage(Node* node, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Enter or Escape in a form: its Default or Cancel button.
  bool PressFormButton(Node* node, bool cancel);

  // Painting.
  void PaintWindow(Node* node);
  void PaintContent(Node* container, HDC dc);
  void PaintLabelWindow(Node* node);
  void PaintSpeedButton(Node* node, HDC dc);
  void DrawBitBtn(Node* node, const DRAWITEMSTRUCT& dis);
  HFONT FontOf(const TControl* control) { return fonts_.Get(control->Font()); }

  // List views (Win32ListView.cpp).
  void SyncListView(Node* node);
  void ListViewNotify(Node* node, const NMHDR& header);

  // Speed button hover.
  void TrackLeave(Node* node);

  // Forms and the task-bar button.
  void UpdateTaskbar();
  void MinimizeApp();
  void FocusForm(Node* form);
  HWND ActiveFormWindow() const;
  bool IsFormWindow(HWND hwnd) const;

  // Tray.
  void ShowTray(Tray* tray);
  void RemoveTray(Tray* tray);
  void TrayMessage(WPARAM id, LPARAM mouse);

  void Deliver(MSG& msg);

  HINSTANCE instance_;
  TBackend* previous_ = nullptr;
  Node app_{Kind::App};
  Node util_{Kind::Util};
  std::vector<Node*> forms_;
  Node* lastActive_ = nullptr;
  std::vector<TControl*> pending_;  // in the order they asked
  bool pendingPosted_ = false;
  bool quit_ = false;
  UINT taskbarCreated_ = 0;
  UINT nameQuery_ = 0;
  int nextControlId_ = 100;

  std::map<TTimer*, UINT_PTR> timerIds_;
  std::map<UINT_PTR, TTimer*> timers_;
  UINT_PTR nextTimerId_ = 1;

  struct Tray {
    Tray(TRxTrayIcon* o, UINT i) : owner(o), id(i) {}
    TRxTrayIcon* owner;
    UINT id;
    bool shown = false;
    HICON icon = nullptr;
    std::string tip;
  };
  std::vector<Tray*> trays_;
  UINT nextTrayId_ = 1;
  // The shell of Windows 2000 and ME (shell32 5.0) on: balloons, and tips
  // of two lines.
  bool shell5_ = false;

  TFontCache fonts_;
  TResourceCache resources_;
  using TrackMouseEventFn = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
  TrackMouseEventFn trackMouseEvent_ = nullptr;

  // The screen's value at start; the per-window one where Windows 10 1607
  // and later offer it, looked up at run time so the program loads on 95.
  int pixelsPerInch_ = 96;
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  GetDpiForWindowFn getDpiForWindow_ = nullptr;
  void DpiChanged(Node* node, int pixelsPerInch, const RECT& suggested);
  // The screens' own work areas where Windows tells screens apart (98 and
  // 2000 on), looked up at run time too.
  using MonitorFromRectFn = HMONITOR(WINAPI*)(LPCRECT, DWORD);
  using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
  MonitorFromRectFn monitorFromRect_ = nullptr;
  GetMonitorInfoFn getMonitorInfo_ = nullptr;
  // Puts the form's window at `place` (its size the form's), moved inside
  // the work area of its screen.
  void PlaceForm(Node* node, POINT place);
  // The picture of a button at the scale nearest to its form's.
  const TGlyph* GlyphFor(TControl* control, int resourceId);
};

}  // namespace win32
