// A canvas that keeps a record of what was drawn on it, for tests.
#pragma once

#include <string>
#include <vector>

#include "vcl/Graphics.h"

namespace headless {

struct DrawCall {
  enum Kind { Fill, Frame, Line, Text, Icon } kind;
  TRect rect;  // Line: Left, Top to Right, Bottom; Icon: Left, Top
  TColor color = 0;
  std::string text;
  int icon = 0;
};

class TRecordingCanvas : public TCanvas {
 public:
  std::vector<DrawCall> Calls;

  void FillRect(const TRect& rect, TColor color) override { Calls.push_back({DrawCall::Fill, rect, color, {}, 0}); }
  void FrameRect(const TRect& rect, TColor color) override { Calls.push_back({DrawCall::Frame, rect, color, {}, 0}); }
  void Line(int x1, int y1, int x2, int y2, TColor color) override {
    Calls.push_back({DrawCall::Line, TRect{x1, y1, x2, y2}, color, {}, 0});
  }
  void TextRect(const TRect& rect, const std::string& text, const TFont& font, TAlignment) override {
    Calls.push_back({DrawCall::Text, rect, font.Color, text, 0});
  }
  // MS Sans Serif's figures: 6 pixels wide at 11 pixels high, the same
  // share of the height at other sizes.
  static int CharWidth(const TFont& font) {
    const int height = font.Height < 0 ? -font.Height : font.Height;
    return (height * 6 + 10) / 11;
  }
  int TextWidth(const std::string& text, const TFont& font) override {
    return static_cast<int>(text.size()) * CharWidth(font);
  }
  void DrawIcon(int x, int y, int resourceId) override {
    Calls.push_back({DrawCall::Icon, TRect{x, y, x + 32, y + 32}, 0, {}, resourceId});
  }
};

// Paints the control on a fresh record.
inline std::vector<DrawCall> Draw(TGraphicControl& control) {
  TRecordingCanvas canvas;
  control.Paint(canvas);
  return canvas.Calls;
}

}  // namespace headless
