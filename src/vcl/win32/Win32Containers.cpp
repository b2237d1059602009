// The windows we paint ourselves: panels, group boxes, painted controls and
// the labels on them. Labels are drawn by their parent, as Delphi does, so
// transparent and overlapping ones come out right; a label's own window is
// there so other programs can read its text.
#include "vcl/Graphics.h"
#include "vcl/win32/Win32Backend.h"
#include "vcl/win32/Win32Canvas.h"

namespace win32 {

void TControlWindow::PaintFace(HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillSolid(dc, r, ColorOf(control->Color()));
}

// The face and the labels on it, in the container's client coordinates.
void TControlWindow::PaintContent(HDC dc) {
  if (control == nullptr) return;
  PaintFace(dc);
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) clip = RECT{-32768, -32768, 32767, 32767};
  for (TControl* child : control->Children()) {
    if (!child->Visible()) continue;
    if (TControlWindow* w = WindowOf(child); w != nullptr && w->control != nullptr) w->PaintOver(dc, clip);
  }
}

void TControlWindow::PaintWindow() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  {
    TBufferedPaint buffer(dc, ps.rcPaint);
    PaintContent(buffer.Dc());
  }
  EndPaint(hwnd, &ps);
}

bool TControlWindow::PaintMessage(UINT msg, WPARAM wp, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT:
      PaintWindow();
      result = 0;
      return true;
    case WM_PRINTCLIENT:
      PaintContent(reinterpret_cast<HDC>(wp));
      result = 0;
      return true;
    default:
      return false;
  }
}

namespace {

// A plain container: its colour, and the labels on it.
class TContainerWindow : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT result;
    return PaintMessage(msg, wp, result) ? result : CallBase(msg, wp, lp);
  }
};

class TPanelWindow final : public TContainerWindow {
 public:
  using TContainerWindow::TContainerWindow;
  void PaintFace(HDC dc) override {
    PaintPanelFace(dc, static_cast<const TPanel&>(*control), backend_.FontOf(control));
  }
};

class TGraphicWindow final : public TContainerWindow {
 public:
  using TContainerWindow::TContainerWindow;
  void PaintFace(HDC dc) override {
    TControlWindow::PaintFace(dc);
    TGdiCanvas canvas(dc, backend_.Fonts());
    static_cast<TGraphicControl*>(control)->Paint(canvas);
  }
};

class TGroupBoxWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, true}; }
  void PaintFace(HDC dc) override {
    PaintGroupBoxFace(dc, static_cast<const TGroupBox&>(*control), backend_.FontOf(control));
  }
  LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT result;
    if (PaintMessage(msg, wp, result)) return result;
    switch (msg) {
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
        return CallBase(msg, wp, lp);
      default:
        // Everything else, painting included, never reaches the button class:
        // it would draw its own frame over ours.
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
  }
};

class TLabelWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{kLabelClass, 0, 0, false}; }
  // The parent draws it: its own window covers no pixels, so a label shown,
  // hidden or changed is painted once, by the parent alone.
  void Created() override { SetWindowRgn(hwnd, CreateRectRgn(0, 0, 0, 0), FALSE); }
  LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_NCHITTEST: return HTTRANSPARENT;
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: PaintOwnWindow(); return 0;
      default: return CallBase(msg, wp, lp);
    }
  }
  void PaintOver(HDC dc, const RECT& clip) override {
    const auto& label = static_cast<const TLabel&>(*control);
    const RECT r = BoundsOf(&label);
    RECT common;
    if (IntersectRect(&common, &r, &clip)) PaintLabel(dc, label, backend_.FontOf(&label));
  }
  // The parent draws labels: repaint just the old and new rectangles there.
  void Apply() override {
    const TChanges changes = Take();
    if (!changes.Any()) return;
    ApplyTextAndFont(changes);
    const TControl* c = control;
    const RECT& want = changes.want;
    if (changes.moved)
      SetWindowPos(hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
    // Shown or hidden, only the parent repaints: its window covers no pixels,
    // and showing or hiding it would cost the marquee ten region updates a
    // second.
    if (changes.enabled) EnableWindow(hwnd, c->Enabled());
    if (!changes.moved && !changes.caption && !changes.font && !changes.color && !changes.enabled && PaintNow(want))
      return;
    InvalidateArea(GetParent(hwnd), changes.old, want);
  }
  void Destroying() override { InvalidateArea(GetParent(hwnd), bounds, bounds); }

 private:
  // Just shown or hidden (the marquee's letters): its rectangle of the
  // parent painted at once, without a round of invalidation and WM_PAINT.
  bool PaintNow(const RECT& area) {
    HWND parent = GetParent(hwnd);
    TControlWindow* owner = WindowOf(parent);
    if (owner == nullptr || owner->control == nullptr || !IsWindowVisible(parent)) return false;
    HDC dc = GetDC(parent);
    if (dc == nullptr) return false;
    {
      TBufferedPaint buffer(dc, area);
      owner->PaintContent(buffer.Dc());
    }
    ReleaseDC(parent, dc);
    return true;
  }
  // Its own window shows its parent's content for its rectangle.
  void PaintOwnWindow() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    TControlWindow* parent = WindowOf(GetParent(hwnd));
    if (parent != nullptr && parent->control != nullptr) {
      TBufferedPaint buffer(dc, ps.rcPaint);
      HDC paint = buffer.Dc();
      OffsetViewportOrgEx(paint, -control->Left(), -control->Top(), nullptr);
      parent->PaintContent(paint);
    }
    EndPaint(hwnd, &ps);
  }
};

}  // namespace

TControlWindow* NewContainerWindow(TWin32Backend& backend, TControl& control) {
  return new TContainerWindow(backend, control);
}
TControlWindow* NewPanelWindow(TWin32Backend& backend, TPanel& panel) { return new TPanelWindow(backend, panel); }
TControlWindow* NewGroupBoxWindow(TWin32Backend& backend, TGroupBox& box) { return new TGroupBoxWindow(backend, box); }
TControlWindow* NewLabelWindow(TWin32Backend& backend, TLabel& label) { return new TLabelWindow(backend, label); }
TControlWindow* NewGraphicWindow(TWin32Backend& backend, TGraphicControl& control) {
  return new TGraphicWindow(backend, control);
}

}  // namespace win32
