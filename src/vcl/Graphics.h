// Controls that draw themselves: a small canvas that each back end provides
// (GDI on Windows, a record of the calls in the headless one), so a test can
// read what was drawn.
#pragma once

#include <string>

#include "vcl/Controls.h"

constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clBtnShadow = clSystemColor | 16;

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  virtual void FillRect(const TRect& rect, TColor color) = 0;
  virtual void FrameRect(const TRect& rect, TColor color) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, TColor color) = 0;
  // Text in `rect`, on one line, aligned within it, vertically centred.
  virtual void TextRect(const TRect& rect, const std::string& text, const TFont& font, TAlignment alignment) = 0;
  // How wide the text comes out in that font.
  virtual int TextWidth(const std::string& text, const TFont& font) = 0;
  // The program's icon resource, 32 x 32, with its top-left corner at x, y.
  virtual void DrawIcon(int x, int y, int resourceId) = 0;
};

// A control with no window behaviour of its own: it paints its client area
// (0, 0, Width, Height) on a canvas.
class TGraphicControl : public TControl {
 public:
  TGraphicControl(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}
  virtual void Paint(TCanvas& canvas) = 0;
  // Asks for a repaint.
  void Invalidate();
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

// An icon from the resources.
class TImage : public TGraphicControl {
 public:
  TImage(TComponent* AOwner, TControl* AParent) : TGraphicControl(AOwner, AParent) {}
  int Icon = 0;  // icon resource id
  void Paint(TCanvas& canvas) override;
};
