// The window behind each control, one class per kind of control: what the
// window is made of, the messages it answers, how it paints and how it
// follows its control. The back end finds it through GWLP_USERDATA; which
// class a control gets, the control itself picks (TControl::Accept).
#pragma once

#include <string>

#include "vcl/Controls.h"
#include "vcl/win32/Sdk.h"

namespace win32 {

class TWin32Backend;

class TWindow {
 public:
  explicit TWindow(TWin32Backend& backend) : backend_(backend) {}
  virtual ~TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  virtual LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) = 0;
  // The procedure of Windows' own class, for the ones we subclass.
  LRESULT CallBase(UINT msg, WPARAM wp, LPARAM lp);
  // The window is made (WM_NCCREATE): it finds this object from now on.
  virtual void Attach(HWND window);
  // A window of Windows' own class runs our procedure from now on.
  void Subclass(HWND window);

  HWND hwnd = nullptr;
  WNDPROC baseProc = nullptr;

 protected:
  TWin32Backend& backend_;
};

// A window of the back end's own (the application's, the hidden one): its
// messages go to a member of the back end.
class TBackendWindow final : public TWindow {
 public:
  using Handler = LRESULT (TWin32Backend::*)(TBackendWindow& window, UINT msg, WPARAM wp, LPARAM lp);
  TBackendWindow(TWin32Backend& backend, Handler handler) : TWindow(backend), handler_(handler) {}
  LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) override;
  std::string caption;

 private:
  Handler handler_;
};

// What every control's window shares; the kinds below differ where they must.
class TControlWindow : public TWindow {
 public:
  TControlWindow(TWin32Backend& backend, TControl& control) : TWindow(backend), control(&control) {}

  // Null once the control is gone. Tools outside read the control's name
  // through it (tests/e2e/RemoteMemory.h): it stays the first member here.
  TControl* control;
  // Whether the control is drawn now; a label's window keeps the flag it
  // was made with, and the probe reads this one (next after control).
  bool visible = false;
  void Attach(HWND window) override;

  // What the window shows now, so we touch it only when something changes.
  RECT bounds{};
  std::string caption;
  bool enabled = true;
  TFont font;
  TColor color = 0;
  // An auto-sized label's size was measured for the caption and font above.
  bool measured = false;

  // How the window is made: its class and styles. A class of Windows' own
  // is subclassed once it is made.
  struct TMake {
    const char* className;
    DWORD style;
    DWORD exStyle;
    bool subclass;
  };
  virtual TMake Make() const;
  // The window is there and knows its control's state.
  virtual void Created() {}

  // The common part: a control being destroyed gets the default treatment;
  // what a container hears from the controls on it goes to them; the rest
  // to Own.
  LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) final;
  virtual LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) { return CallBase(msg, wp, lp); }

  // What the window's parent is told about it: a command (a click, an edit),
  // a notice (a list view's), an owner-drawn item. True when handled.
  virtual bool Command(WORD /*code*/) { return false; }
  virtual bool Notify(const NMHDR& /*header*/) { return false; }
  virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  // Enter or Escape in its form: presses it when it is the form's Default
  // or Cancel button.
  virtual bool PressFor(bool /*cancel*/) { return false; }
  // The focused control, when Enter is pressed: a button presses itself.
  virtual bool PressFocused() { return false; }

  // A container's face in its client coordinates; labels on it are drawn
  // after it (PaintOver).
  virtual void PaintFace(HDC dc);
  // Drawn by its parent, over the parent's face (labels).
  virtual void PaintOver(HDC /*dc*/, const RECT& /*clip*/) {}
  // The face and the labels on it.
  void PaintContent(HDC dc);
  // WM_PAINT through an off-screen buffer.
  void PaintWindow();
  // The paint messages of a window that draws its whole face itself
  // (WM_PAINT, WM_PRINTCLIENT, and no erasing first, which would flicker):
  // true with their answer in `result`.
  bool PaintMessage(UINT msg, WPARAM wp, LRESULT& result);

  // The control changed: bring this window, and the neighbours the layout
  // moves, in line.
  virtual void Follow();
  // Brings the window in line with its control, touching only what changed.
  virtual void Apply();
  // The control is about to go; the window goes next.
  virtual void Destroying() {}

 protected:
  struct TChanges {
    RECT old;
    RECT want;
    bool moved, caption, visible, enabled, font, color;
    bool Any() const { return moved || caption || visible || enabled || font || color; }
  };
  // What changed since the window last followed; takes the control's state.
  TChanges Take();
  // The caption and the font of a change, common to every kind.
  void ApplyTextAndFont(const TChanges& c);
  // Shown or hidden: a button lets go of the mouse.
  virtual void Showing(bool /*visible*/) {}
};

// Our window classes, all running the back end's window procedure.
constexpr char kFormClass[] = "TForm";
constexpr char kPanelClass[] = "TPanel";
constexpr char kLabelClass[] = "TLabel";
constexpr char kSpeedButtonClass[] = "TRxSpeedButton";
void RegisterWindowClass(HINSTANCE instance, const char* name, UINT style);  // Win32Backend.cpp
void RegisterControlClasses(HINSTANCE instance);                            // Win32Realize.cpp

// The window of a control, or null for a window not of ours.
TControlWindow* WindowOf(HWND hwnd);
TControlWindow* WindowOf(const TControl* control);
RECT BoundsOf(const TControl* control);
// Repaints both rectangles of the parent, children included.
void InvalidateArea(HWND parent, const RECT& a, const RECT& b);

// The window object of each kind, made before its window (MakeWindow,
// Win32Realize.cpp, asks the control which).
TControlWindow* NewContainerWindow(TWin32Backend& backend, TControl& control);  // Win32Containers.cpp
TControlWindow* NewPanelWindow(TWin32Backend& backend, TPanel& panel);
TControlWindow* NewGroupBoxWindow(TWin32Backend& backend, TGroupBox& box);
TControlWindow* NewLabelWindow(TWin32Backend& backend, TLabel& label);
TControlWindow* NewGraphicWindow(TWin32Backend& backend, TGraphicControl& control);
TControlWindow* NewBitBtnWindow(TWin32Backend& backend, TBitBtn& button);  // Win32Buttons.cpp
TControlWindow* NewSpeedButtonWindow(TWin32Backend& backend, TRxSpeedButton& button);
TControlWindow* NewEditWindow(TWin32Backend& backend, TEdit& edit);           // Win32Edit.cpp
TControlWindow* NewListViewWindow(TWin32Backend& backend, TListView& list);   // Win32ListView.cpp
TControlWindow* NewFormWindow(TWin32Backend& backend, TForm& form);           // Win32Forms.cpp
TControlWindow* MakeWindow(TWin32Backend& backend, TControl& control);

}  // namespace win32
