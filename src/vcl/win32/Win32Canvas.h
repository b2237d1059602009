// The canvas of the controls that paint themselves, on GDI.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Paint.h"

namespace win32 {

class TGdiCanvas final : public TCanvas {
 public:
  TGdiCanvas(HDC dc, TFontCache& fonts) : dc_(dc), fonts_(fonts) {}
  void FillRect(const TRect& rect, TColor color) override;
  void FrameRect(const TRect& rect, TColor color) override;
  void Line(int x1, int y1, int x2, int y2, TColor color) override;
  void TextRect(const TRect& rect, const std::string& text, const TFont& font, TAlignment alignment) override;
  int TextWidth(const std::string& text, const TFont& font) override;
  void DrawIcon(int x, int y, int resourceId) override;

 private:
  HDC dc_;
  TFontCache& fonts_;
};

}  // namespace win32
