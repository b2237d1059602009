// GDI for the controls we draw ourselves: colours, fonts, pictures from the
// resources, and the painting of panels, labels, group boxes and buttons the
// way the Delphi originals look.
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/win32/Sdk.h"

namespace win32 {

COLORREF ColorOf(TColor color);
void FillSolid(HDC dc, const RECT& rect, COLORREF color);

// One HFONT per distinct TFont, made on first use and kept for the run.
class TFontCache {
 public:
  TFontCache() = default;
  ~TFontCache();
  TFontCache(const TFontCache&) = delete;
  TFontCache& operator=(const TFontCache&) = delete;

  HFONT Get(const TFont& font);
  // The face really asked of GDI for a face name the program uses
  // ("Cornet" has a stand-in where it is not installed).
  struct Face {
    std::string Name;
    bool Italic = false;
    bool Condensed = false;
  };
  Face Resolve(const std::string& name);

 private:
  struct Entry {
    std::string Name;
    int Height;
    bool Bold;
    HFONT Handle;
  };
  std::vector<Entry> fonts_;
  std::vector<std::pair<std::string, Face>> faces_;
};

bool FontInstalled(const std::string& face);

// A bitmap resource holding `count` pictures side by side; the colour of its
// bottom-left pixel is transparent.
class TGlyph {
 public:
  TGlyph(HINSTANCE instance, int resourceId);
  ~TGlyph();
  TGlyph(const TGlyph&) = delete;
  TGlyph& operator=(const TGlyph&) = delete;

  bool Valid() const { return image_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Draws picture `index` of `count` at x, y.
  void Draw(HDC dc, int x, int y, int index = 0, int count = 1) const;

 private:
  HBITMAP image_ = nullptr;
  HBITMAP mask_ = nullptr;   // 1 where transparent
  int width_ = 0, height_ = 0;
};

class TResourceCache {
 public:
  explicit TResourceCache(HINSTANCE instance) : instance_(instance) {}
  ~TResourceCache();
  TResourceCache(const TResourceCache&) = delete;
  TResourceCache& operator=(const TResourceCache&) = delete;

  const TGlyph* Glyph(int resourceId);  // null when there is none
  HICON SmallIcon(int resourceId);
  HICON AppIcon(bool small);  // the first icon group of the module

 private:
  HINSTANCE instance_;
  std::vector<std::pair<int, TGlyph*>> glyphs_;
  std::vector<std::pair<int, HICON>> icons_;
  HICON appIcons_[2] = {nullptr, nullptr};
  bool appIconsLoaded_ = false;
};

// Paints into an off-screen bitmap in the window's client coordinates and
// copies the result at the end, so nothing flickers.
class TBufferedPaint {
 public:
  TBufferedPaint(HDC target, const RECT& area);
  ~TBufferedPaint();
  TBufferedPaint(const TBufferedPaint&) = delete;
  TBufferedPaint& operator=(const TBufferedPaint&) = delete;
  HDC Dc() const { return dc_ != nullptr ? dc_ : target_; }

 private:
  HDC target_;
  RECT area_;
  HDC dc_ = nullptr;
  int saved_ = 0;
};

// Text in the control's colour; greyed and embossed when disabled.
void DrawControlText(HDC dc, const std::string& text, RECT rect, UINT format, COLORREF color,
                     bool enabled);

// Inside of a panel's bevels (BorderWidth 0, BevelWidth 1).
RECT PanelInterior(const TPanel& panel);
void PaintPanelFace(HDC dc, const TPanel& panel, HFONT font);
void PaintGroupBoxFace(HDC dc, const TGroupBox& box, HFONT font);
// Draws a label at its bounds in its parent's coordinates.
void PaintLabel(HDC dc, const TLabel& label, HFONT font);
// The size an auto-sized label takes for its caption.
SIZE MeasureLabel(const TLabel& label, HFONT font);

// A picture and a caption side by side, centred in `rect` (4 pixels apart).
void DrawGlyphAndCaption(HDC dc, RECT rect, const TGlyph* glyph, int index, int count,
                         const std::string& caption, COLORREF color, bool enabled);

}  // namespace win32
