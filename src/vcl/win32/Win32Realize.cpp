// The windows of the controls: made from the message loop once a form is
// complete, each of its control's kind, and kept in step with the control.
#include <algorithm>

#include "vcl/Graphics.h"
#include "vcl/ListView.h"
#include "vcl/win32/Win32Backend.h"
#include "vcl/win32/Win32Canvas.h"

namespace win32 {
namespace {

// The control says which window it gets.
class TWindowMaker final : public TControlVisitor {
 public:
  explicit TWindowMaker(TWin32Backend& backend) : backend_(backend) {}
  TControlWindow* made = nullptr;

  void Visit(TControl& c) override { made = NewContainerWindow(backend_, c); }
  void Visit(TForm& c) override { made = NewFormWindow(backend_, c); }
  void Visit(TPanel& c) override { made = NewPanelWindow(backend_, c); }
  void Visit(TLabel& c) override { made = NewLabelWindow(backend_, c); }
  void Visit(TGroupBox& c) override { made = NewGroupBoxWindow(backend_, c); }
  void Visit(TBitBtn& c) override { made = NewBitBtnWindow(backend_, c); }
  void Visit(TEdit& c) override { made = NewEditWindow(backend_, c); }
  void Visit(TCheckBox& c) override { made = NewCheckBoxWindow(backend_, c); }
  void Visit(TComboBox& c) override { made = NewComboBoxWindow(backend_, c); }
  void Visit(TRxSpeedButton& c) override { made = NewSpeedButtonWindow(backend_, c); }
  void Visit(TListView& c) override { made = NewListViewWindow(backend_, c); }
  void Visit(TGraphicControl& c) override { made = NewGraphicWindow(backend_, c); }

 private:
  TWin32Backend& backend_;
};

// Only labels size themselves, to their caption.
class TLabelSizer final : public TControlVisitor {
 public:
  explicit TLabelSizer(TWin32Backend& backend) : backend_(backend) {}
  void Visit(TControl&) override {}
  void Visit(TLabel& label) override {
    if (!label.AutoSize) return;
    // Shown, hidden or moved with the same text and font: the size its
    // window has is still the measured one (the marquee toggles letters).
    TControlWindow* w = WindowOf(&label);
    if (w != nullptr && w->control == nullptr) w = nullptr;
    if (w != nullptr && w->measured && w->caption == label.Caption() && w->font == label.Font() &&
        w->bounds.right - w->bounds.left == label.Width() && w->bounds.bottom - w->bounds.top == label.Height())
      return;
    const SIZE size = MeasureLabel(label, backend_.FontOf(&label));
    // Its window takes the caption, font and size next (Follow).
    if (w != nullptr) w->measured = true;
    int left = label.Left();
    if (label.Alignment == taRightJustify) left += label.Width() - size.cx;
    if (left != label.Left() || size.cx != label.Width() || size.cy != label.Height())
      label.UpdateBounds(left, label.Top(), size.cx, size.cy);
  }

 private:
  TWin32Backend& backend_;
};

}  // namespace

TControlWindow* MakeWindow(TWin32Backend& backend, TControl& control) {
  TWindowMaker maker(backend);
  control.Accept(maker);
  return maker.made;
}

void RegisterControlClasses(HINSTANCE instance) {
  RegisterWindowClass(instance, kFormClass, CS_HREDRAW | CS_VREDRAW);
  RegisterWindowClass(instance, kPanelClass, CS_HREDRAW | CS_VREDRAW);
  RegisterWindowClass(instance, kLabelClass, 0);
  RegisterWindowClass(instance, kSpeedButtonClass, 0);
}

RECT BoundsOf(const TControl* c) { return RECT{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}; }

void InvalidateArea(HWND parent, const RECT& a, const RECT& b) {
  if (parent == nullptr) return;
  RECT area;
  UnionRect(&area, &a, &b);
  RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE);
}

void TWin32Backend::AutoSize(TControl& control) {
  TLabelSizer sizer(*this);
  control.Accept(sizer);
}

int TWin32Backend::TextHeight(const TFont& font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fonts_.Get(font));
  SIZE size{};
  GetTextExtentPoint32A(dc, "0", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

int TWin32Backend::TextWidth(const std::string& text, const TFont& font) {
  HDC dc = GetDC(nullptr);
  const int width = TGdiCanvas(dc, fonts_).TextWidth(text, font);
  ReleaseDC(nullptr, dc);
  return width;
}

// ---------------------------------------------------------------- made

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
  TControlWindow* window = WindowOf(control);
  if (window == nullptr || window->control == nullptr) return;
  window->Follow();
}

void TWin32Backend::ControlDestroyed(TControl* control) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), control), pending_.end());
  HWND hwnd = static_cast<HWND>(control->Handle);
  if (hwnd == nullptr) return;
  control->Handle = nullptr;
  TControlWindow* window = WindowOf(hwnd);
  bool form = false;
  if (window != nullptr) {
    form = std::find(forms_.begin(), forms_.end(), window) != forms_.end();
    window->Destroying();
    window->control = nullptr;  // the object is half gone: no more calls into it
  }
  DestroyWindow(hwnd);
  if (form) UpdateTaskbar();
}

void TWin32Backend::ControlInvalidated(TControl* control) {
  if (TControlWindow* window = WindowOf(control)) InvalidateRect(window->hwnd, nullptr, FALSE);
}

void TWin32Backend::RealizePending() {
  pendingPosted_ = false;
  std::vector<TControl*> list;
  list.swap(pending_);
  for (TControl* c : list) {
    if (c->Handle != nullptr) continue;
    if (c->Parent() == nullptr) {
      // Without a parent only a form has a window.
      if (TForm* form = c->ParentForm()) {
        RealizeForm(form);
        if (form->Visible()) FormShow(form);
      }
    } else if (c->Parent()->Handle != nullptr) {
      RealizeControl(c);
      ControlChanged(c);  // lays out its siblings too
    }
  }
}

void TWin32Backend::RealizeChildren(TControl* parent) {
  for (TControl* child : parent->Children()) RealizeControl(child);
}

void TWin32Backend::RealizeControl(TControl* control) {
  if (control->Handle != nullptr || control->Parent() == nullptr) return;
  HWND parent = static_cast<HWND>(control->Parent()->Handle);
  if (parent == nullptr) return;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), control), pending_.end());

  TControlWindow* window = MakeWindow(*this, *control);
  const TControlWindow::TMake make = window->Make();
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | make.style;
  // The button class paints as soon as it is visible: subclass it first.
  if (control->Visible() && !make.subclass) style |= WS_VISIBLE;
  if (!control->Enabled()) style |= WS_DISABLED;
  const RECT b = BoundsOf(control);
  HWND hwnd = CreateWindowExA(make.exStyle, make.className, control->Caption().c_str(), style, b.left, b.top,
                              b.right - b.left, b.bottom - b.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId_++)), instance_, window);
  if (hwnd == nullptr) {
    if (make.subclass) delete window;  // only our own classes took it over
    return;
  }
  if (make.subclass) {
    window->Subclass(hwnd);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control)), FALSE);
    if (control->Visible()) ShowWindow(hwnd, SW_SHOWNA);
  }
  window->bounds = b;
  window->caption = control->Caption();
  window->visible = control->Visible();
  window->enabled = control->Enabled();
  window->font = control->Font();
  window->color = control->Color();
  window->Created();
  RealizeChildren(control);
}

// ---------------------------------------------------------------- kept in step

void TControlWindow::Attach(HWND window) {
  TWindow::Attach(window);
  if (control != nullptr) control->Handle = window;
}

TControlWindow::TMake TControlWindow::Make() const {
  return TMake{kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, false};
}

void TControlWindow::Follow() {
  backend_.AutoSize(*control);
  if (TControl* parent = control->Parent(); parent != nullptr && parent->Handle != nullptr) {
    parent->AlignChildren();
    for (TControl* sibling : parent->Children())
      if (TControlWindow* w = WindowOf(sibling); w != nullptr && w->control != nullptr) w->Apply();
  } else {
    Apply();
  }
  control->AlignChildren();
  for (TControl* child : control->Children())
    if (TControlWindow* w = WindowOf(child); w != nullptr && w->control != nullptr) w->Apply();
}

TControlWindow::TChanges TControlWindow::Take() {
  const TControl* c = control;
  TChanges changes{};
  changes.old = bounds;
  changes.want = BoundsOf(c);
  changes.moved = !EqualRect(&changes.want, &changes.old);
  changes.caption = c->Caption() != caption;
  changes.visible = c->Visible() != visible;
  changes.enabled = c->Enabled() != enabled;
  changes.font = !(c->Font() == font);
  changes.color = c->Color() != color;
  bounds = changes.want;
  caption = c->Caption();
  visible = c->Visible();
  enabled = c->Enabled();
  font = c->Font();
  color = c->Color();
  return changes;
}

void TControlWindow::ApplyTextAndFont(const TChanges& changes) {
  if (changes.caption) SetWindowTextA(hwnd, control->Caption().c_str());
  if (changes.font && baseProc != nullptr)
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(backend_.FontOf(control)), FALSE);
}

void TControlWindow::Apply() {
  const TChanges changes = Take();
  if (!changes.Any()) return;
  ApplyTextAndFont(changes);
  const TControl* c = control;
  const RECT& want = changes.want;
  if (changes.moved)
    SetWindowPos(hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (changes.visible) {
    Showing(c->Visible());
    ShowWindow(hwnd, c->Visible() ? SW_SHOWNA : SW_HIDE);
  }
  if (changes.enabled) EnableWindow(hwnd, c->Enabled());
  if (changes.caption || changes.font || changes.color || changes.enabled)
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace win32
