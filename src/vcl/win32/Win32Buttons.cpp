// The two buttons: the push button with a picture (Windows' own, owner
// drawn) and the flat speed button (a window of ours).
#include "vcl/Dpi.h"
#include "vcl/win32/Win32Backend.h"

namespace win32 {
namespace {
// Polls the hover where there is no TrackMouseEvent (Windows 95).
constexpr UINT_PTR kHoverTimer = 1;
}  // namespace

const TGlyph* TWin32Backend::GlyphFor(TControl* control, int resourceId) {
  if (resourceId == 0) return nullptr;
  TForm* form = control->ParentForm();
  const int scale = PictureScale(form != nullptr ? form->PixelsPerInch() : pixelsPerInch_);
  if (const TGlyph* glyph = resources_.Glyph(ScaledPictureId(resourceId, scale))) return glyph;
  return resources_.Glyph(resourceId);
}

void TWin32Backend::TrackLeave(HWND hwnd) {
  if (trackMouseEvent_ != nullptr) {
    TRACKMOUSEEVENT t{};
    t.cbSize = sizeof t;
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = hwnd;
    if (trackMouseEvent_(&t)) return;
  }
  SetTimer(hwnd, kHoverTimer, 100, nullptr);
}

namespace {

class TBitBtnWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, true}; }
  LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      // Each click of a double click counts, as with Delphi's buttons.
      case WM_LBUTTONDBLCLK: return CallBase(WM_LBUTTONDOWN, wp, lp);
      case WM_ERASEBKGND: return 1;  // WM_DRAWITEM paints it all
      default: return CallBase(msg, wp, lp);
    }
  }
  bool Command(WORD code) override {
    if (code != BN_CLICKED) return false;
    control->Click();
    return true;
  }
  bool PressFocused() override {
    if (control != nullptr) control->Click();
    return true;
  }
  bool PressFor(bool cancel) override {
    const auto& button = static_cast<const TBitBtn&>(*control);
    if (!(cancel ? button.Cancel : button.Default) || !button.Visible() || !button.Enabled()) return false;
    control->Click();
    return true;
  }
  bool DrawItem(const DRAWITEMSTRUCT& dis) override;
};

// Delphi's TBitBtn: a dark frame while focused, a flat sunken face while
// pressed, the classic push-button face otherwise.
bool TBitBtnWindow::DrawItem(const DRAWITEMSTRUCT& dis) {
  const auto& button = static_cast<const TBitBtn&>(*control);
  TBufferedPaint buffer(dis.hDC, dis.rcItem);
  HDC dc = buffer.Dc();
  const bool down = (dis.itemState & ODS_SELECTED) != 0;
  const bool focused = (dis.itemState & ODS_FOCUS) != 0;
  const bool enabled = (dis.itemState & ODS_DISABLED) == 0 && button.Enabled();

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
  HGDIOBJ old = SelectObject(dc, backend_.FontOf(&button));
  const int index = (!enabled && button.NumGlyphs > 1) ? 1 : 0;
  DrawGlyphAndCaption(dc, content, backend_.GlyphFor(control, button.Glyph), index, button.NumGlyphs,
                      button.Caption(), ColorOf(button.Font().Color), enabled);
  SelectObject(dc, old);
  if (focused && (dis.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT f = dis.rcItem;
    InflateRect(&f, -4, -4);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &f);
  }
  return true;
}

// Pressed while the mouse is down inside it, raised while the mouse is over
// it (flat), clicked on a release inside.
class TSpeedButtonWindow final : public TControlWindow {
 public:
  using TControlWindow::TControlWindow;
  TMake Make() const override { return TMake{kSpeedButtonClass, 0, 0, false}; }
  LRESULT Own(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Showing(bool shown) override {
    if (!shown && tracking_) ReleaseCapture();
    hot_ = false;
  }
  bool Inside(LPARAM pos) const {
    RECT r;
    GetClientRect(hwnd, &r);
    const POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    return PtInRect(&r, p) != FALSE;
  }
  void Repaint() { InvalidateRect(hwnd, nullptr, FALSE); }
  void Paint(HDC dc);

  bool hot_ = false;
  bool down_ = false;
  bool tracking_ = false;
};

LRESULT TSpeedButtonWindow::Own(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      {
        TBufferedPaint buffer(dc, ps.rcPaint);
        Paint(buffer.Dc());
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_MOUSEMOVE:
      if (tracking_) {
        const bool in = Inside(lp);
        if (in != down_) {
          down_ = in;
          Repaint();
        }
      }
      if (!hot_) {
        hot_ = true;
        backend_.TrackLeave(hwnd);
        Repaint();
      }
      return 0;
    case WM_MOUSELEAVE:
      hot_ = false;
      Repaint();
      return 0;
    case WM_TIMER:
      if (wp == kHoverTimer) {
        POINT p;
        GetCursorPos(&p);
        if (WindowFromPoint(p) != hwnd) {
          KillTimer(hwnd, kHoverTimer);
          hot_ = false;
          Repaint();
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      tracking_ = true;
      down_ = true;
      Repaint();
      return 0;
    case WM_LBUTTONUP:
      if (tracking_) {
        const bool in = Inside(lp);
        tracking_ = false;
        down_ = false;
        ReleaseCapture();
        hot_ = in;
        Repaint();
        UpdateWindow(hwnd);  // the face comes up before the handler runs
        // A click may hide the form or change anything else: touch nothing
        // of ours after it.
        if (in) control->Click();
      }
      return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (tracking_) {
        tracking_ = false;
        down_ = false;
        if (msg == WM_CANCELMODE) ReleaseCapture();
        Repaint();
      }
      return 0;
    case WM_ENABLE:
      if (wp == 0) hot_ = false;
      Repaint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void TSpeedButtonWindow::Paint(HDC dc) {
  const auto& button = static_cast<const TRxSpeedButton&>(*control);
  RECT r;
  GetClientRect(hwnd, &r);
  FillSolid(dc, r, ColorOf(button.Color()));
  const bool enabled = button.Enabled();
  if (button.Flat) {
    if (down_)
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_ && enabled)
      DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  } else {
    DrawEdge(dc, &r, down_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  }
  RECT content = r;
  if (down_) OffsetRect(&content, 1, 1);
  HGDIOBJ old = SelectObject(dc, backend_.FontOf(&button));
  DrawGlyphAndCaption(dc, content, backend_.GlyphFor(control, button.Glyph), 0, 1, button.Caption(),
                      ColorOf(button.Font().Color), enabled);
  SelectObject(dc, old);
}

}  // namespace

TControlWindow* NewBitBtnWindow(TWin32Backend& backend, TBitBtn& button) { return new TBitBtnWindow(backend, button); }
TControlWindow* NewSpeedButtonWindow(TWin32Backend& backend, TRxSpeedButton& button) {
  return new TSpeedButtonWindow(backend, button);
}

}  // namespace win32
