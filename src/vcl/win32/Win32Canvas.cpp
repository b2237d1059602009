#include "vcl/win32/Win32Canvas.h"

namespace win32 {
namespace {
RECT ToRect(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
}  // namespace

void TGdiCanvas::FillRect(const TRect& rect, TColor color) { FillSolid(dc_, ToRect(rect), ColorOf(color)); }

void TGdiCanvas::FrameRect(const TRect& rect, TColor color) {
  const RECT r = ToRect(rect);
  HBRUSH brush = CreateSolidBrush(ColorOf(color));
  ::FrameRect(dc_, &r, brush);
  DeleteObject(brush);
}

void TGdiCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  HPEN pen = CreatePen(PS_SOLID, 1, ColorOf(color));
  HGDIOBJ old = SelectObject(dc_, pen);
  MoveToEx(dc_, x1, y1, nullptr);
  LineTo(dc_, x2, y2);
  SelectObject(dc_, old);
  DeleteObject(pen);
}

void TGdiCanvas::TextRect(const TRect& rect, const std::string& text, const TFont& font, TAlignment alignment) {
  RECT r = ToRect(rect);
  HGDIOBJ old = SelectObject(dc_, fonts_.Get(font));
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, ColorOf(font.Color));
  const UINT align = alignment == taCenter ? DT_CENTER : alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  DrawTextA(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
  SelectObject(dc_, old);
}

int TGdiCanvas::TextWidth(const std::string& text, const TFont& font) {
  HGDIOBJ old = SelectObject(dc_, fonts_.Get(font));
  SIZE size{};
  GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc_, old);
  return size.cx;
}

void TGdiCanvas::DrawIcon(int x, int y, int resourceId) {
  // Icons loaded by LoadIcon are shared by the system: nothing to free.
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId));
  if (icon != nullptr) DrawIconEx(dc_, x, y, icon, 32, 32, 0, nullptr, DI_NORMAL);
}

}  // namespace win32
