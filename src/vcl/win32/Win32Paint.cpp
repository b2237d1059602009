#include "vcl/win32/Win32Paint.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace win32 {

COLORREF ColorOf(TColor color) {
  if ((color & clSystemColor) != 0) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  // ExtTextOut with an opaque rectangle fills without making a brush.
  const COLORREF old = SetBkColor(dc, color);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

// ---------------------------------------------------------------- fonts

namespace {

int CALLBACK FoundFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The banner's script face is rare. Its stand-in is Times New Roman italic,
// on every Windows (Wine maps it to its default serif), squeezed to the
// banner's letter spacing: the labels sit 6 to 10 pixels apart, so a face of
// normal width piles the letters on each other.
constexpr char kCornet[] = "Cornet";
constexpr char kCornetStandIn[] = "Times New Roman";
constexpr int kStandInWidth = 8;  // average width per 35 pixels of height

void CopyFace(LOGFONTA& lf, const std::string& face) {
  std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
}

}  // namespace

bool FontInstalled(const std::string& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  CopyFace(lf, face);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExA(dc, &lf, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

TFontCache::~TFontCache() {
  for (const Entry& e : fonts_) DeleteObject(e.Handle);
}

TFontCache::Face TFontCache::Resolve(const std::string& name) {
  for (const auto& [asked, face] : faces_)
    if (asked == name) return face;
  Face face{name, false, false};
  if (lstrcmpiA(name.c_str(), kCornet) == 0 && !FontInstalled(name)) face = Face{kCornetStandIn, true, true};
  faces_.emplace_back(name, face);
  return face;
}

HFONT TFontCache::Get(const TFont& font) {
  for (const Entry& e : fonts_)
    if (e.Name == font.Name && e.Height == font.Height && e.Bold == font.Bold) return e.Handle;
  const Face face = Resolve(font.Name);
  LOGFONTA lf{};
  lf.lfHeight = font.Height;
  if (face.Condensed) lf.lfWidth = MulDiv(font.Height < 0 ? -font.Height : font.Height, kStandInWidth, 35);
  lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = face.Italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  // Where even the stand-in is missing the mapper picks by family.
  lf.lfPitchAndFamily = static_cast<BYTE>(DEFAULT_PITCH | (face.Condensed ? FF_ROMAN : FF_DONTCARE));
  CopyFace(lf, face.Name);
  HFONT handle = CreateFontIndirectA(&lf);
  if (handle == nullptr) handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts_.push_back(Entry{font.Name, font.Height, font.Bold, handle});
  return handle;
}

// ---------------------------------------------------------------- pictures

TGlyph::TGlyph(HINSTANCE instance, int resourceId) {
  image_ = static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (image_ == nullptr) return;
  BITMAP bm{};
  GetObjectA(image_, sizeof bm, &bm);
  width_ = bm.bmWidth;
  height_ = bm.bmHeight;

  HDC image = CreateCompatibleDC(nullptr);
  HDC mask = CreateCompatibleDC(nullptr);
  mask_ = CreateBitmap(width_, height_, 1, 1, nullptr);
  HGDIOBJ oldImage = SelectObject(image, image_);
  HGDIOBJ oldMask = SelectObject(mask, mask_);
  // Colour to mono: pixels of the background colour become 1.
  SetBkColor(image, GetPixel(image, 0, height_ - 1));
  BitBlt(mask, 0, 0, width_, height_, image, 0, 0, SRCCOPY);
  SelectObject(image, oldImage);
  SelectObject(mask, oldMask);
  DeleteDC(image);
  DeleteDC(mask);
}

TGlyph::~TGlyph() {
  if (image_ != nullptr) DeleteObject(image_);
  if (mask_ != nullptr) DeleteObject(mask_);
}

void TGlyph::Draw(HDC dc, int x, int y, int index, int count) const {
  if (image_ == nullptr) return;
  count = std::max(count, 1);
  const int w = width_ / count;
  const int sx = std::clamp(index, 0, count - 1) * w;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, image_);
  // XOR the picture in, cut it back to the background where the mask says
  // so, XOR again: the picture stays where it is opaque. No raster operation
  // touches the picture itself, whose 256-colour palette would mix indices.
  const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  BitBlt(dc, x, y, w, height_, src, sx, 0, SRCINVERT);
  SelectObject(src, mask_);
  BitBlt(dc, x, y, w, height_, src, sx, 0, SRCAND);
  SelectObject(src, image_);
  BitBlt(dc, x, y, w, height_, src, sx, 0, SRCINVERT);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  SelectObject(src, old);
  DeleteDC(src);
}

TResourceCache::~TResourceCache() {
  for (auto& [id, glyph] : glyphs_) delete glyph;
  for (auto& [id, icon] : icons_)
    if (icon != nullptr) DestroyIcon(icon);
  for (HICON icon : appIcons_)
    if (icon != nullptr) DestroyIcon(icon);
}

const TGlyph* TResourceCache::Glyph(int resourceId) {
  if (resourceId == 0) return nullptr;
  for (auto& [id, glyph] : glyphs_)
    if (id == resourceId) return glyph->Valid() ? glyph : nullptr;
  auto* glyph = new TGlyph(instance_, resourceId);
  glyphs_.emplace_back(resourceId, glyph);
  return glyph->Valid() ? glyph : nullptr;
}

HICON TResourceCache::SmallIcon(int resourceId) {
  for (auto& [id, icon] : icons_)
    if (id == resourceId) return icon;
  HICON icon = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(resourceId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  icons_.emplace_back(resourceId, icon);
  return icon;
}

namespace {
BOOL CALLBACK FirstIconGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR result) {
  auto* out = reinterpret_cast<std::string*>(result);
  // Ids come as MAKEINTRESOURCE values, names as strings; "#n" loads either.
  if (IS_INTRESOURCE(name))
    *out = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  else
    *out = name;
  return FALSE;
}
}  // namespace

HICON TResourceCache::AppIcon(bool small) {
  if (!appIconsLoaded_) {
    appIconsLoaded_ = true;
    std::string name;
    EnumResourceNamesA(instance_, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, FirstIconGroup,
                       reinterpret_cast<LONG_PTR>(&name));
    if (!name.empty()) {
      appIcons_[0] = static_cast<HICON>(
          LoadImageA(instance_, name.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                     GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
      appIcons_[1] = static_cast<HICON>(
          LoadImageA(instance_, name.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                     GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    }
  }
  return appIcons_[small ? 1 : 0];
}

// ---------------------------------------------------------------- buffered paint

namespace {

// One off-screen bitmap for every paint, kept and grown as needed: the
// marquee repaints a letter ten times a second, and a bitmap and a DC made
// and dropped each time cost more than the painting.
struct TPaintBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int width = 0, height = 0;
  bool busy = false;

  ~TPaintBuffer() { Drop(); }
  void Drop() {
    if (dc != nullptr) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    width = height = 0;
  }
  bool Fit(HDC target, int w, int h) {
    if (dc != nullptr && w <= width && h <= height) return true;
    const int nw = std::max(w, width), nh = std::max(h, height);
    Drop();
    dc = CreateCompatibleDC(target);
    bitmap = CreateCompatibleBitmap(target, nw, nh);
    if (dc == nullptr || bitmap == nullptr) {
      Drop();
      return false;
    }
    oldBitmap = SelectObject(dc, bitmap);
    width = nw;
    height = nh;
    return true;
  }
};

TPaintBuffer gPaintBuffer;

}  // namespace

TBufferedPaint::TBufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  // A paint inside a paint, or short of memory: straight onto the screen.
  if (w <= 0 || h <= 0 || gPaintBuffer.busy || !gPaintBuffer.Fit(target, w, h)) return;
  gPaintBuffer.busy = true;
  dc_ = gPaintBuffer.dc;
  saved_ = SaveDC(dc_);
  SetViewportOrgEx(dc_, -area.left, -area.top, nullptr);
  // The bitmap may be larger than the area: painters see just the area.
  IntersectClipRect(dc_, area.left, area.top, area.right, area.bottom);
}

TBufferedPaint::~TBufferedPaint() {
  if (dc_ == nullptr) return;
  // The painter may have moved the origin further: copy in device units.
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, dc_, 0, 0,
         SRCCOPY);
  RestoreDC(dc_, saved_);
  gPaintBuffer.busy = false;
}

// ---------------------------------------------------------------- controls

void DrawControlText(HDC dc, const std::string& text, RECT rect, UINT format, COLORREF color,
                     bool enabled) {
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const int len = static_cast<int>(text.size());
  if (enabled) {
    const COLORREF old = SetTextColor(dc, color);
    DrawTextA(dc, text.data(), len, &rect, format);
    SetTextColor(dc, old);
  } else {
    OffsetRect(&rect, 1, 1);
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text.data(), len, &rect, format);
    OffsetRect(&rect, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextA(dc, text.data(), len, &rect, format);
    SetTextColor(dc, old);
  }
  SetBkMode(dc, oldMode);
}

namespace {

UINT AlignmentFormat(TAlignment a) {
  switch (a) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    case taLeftJustify: break;
  }
  return DT_LEFT;
}

// Delphi's one-pixel bevels: highlight and shadow, the two cuts mirrored.
void Bevel(HDC dc, RECT& rect, TBevelCut cut) {
  if (cut == bvNone) return;
  DrawEdge(dc, &rect, cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
}

int TextHeightOf(HDC dc, const char* sample) {
  SIZE size{};
  GetTextExtentPoint32A(dc, sample, static_cast<int>(std::strlen(sample)), &size);
  return size.cy;
}

}  // namespace

RECT PanelInterior(const TPanel& panel) {
  RECT r{0, 0, panel.Width(), panel.Height()};
  const int inset = (panel.BevelOuter != bvNone ? 1 : 0) + (panel.BevelInner != bvNone ? 1 : 0);
  InflateRect(&r, -inset, -inset);
  return r;
}

void PaintPanelFace(HDC dc, const TPanel& panel, HFONT font) {
  RECT r{0, 0, panel.Width(), panel.Height()};
  Bevel(dc, r, panel.BevelOuter);
  Bevel(dc, r, panel.BevelInner);
  FillSolid(dc, r, ColorOf(panel.Color()));
  if (panel.Caption().empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  const int h = TextHeightOf(dc, "W");
  r.top = (r.top + r.bottom - h) / 2;
  r.bottom = r.top + h;
  DrawControlText(dc, panel.Caption(), r, DT_EXPANDTABS | DT_VCENTER | AlignmentFormat(panel.Alignment),
                  ColorOf(panel.Font().Color), panel.Enabled());
  SelectObject(dc, old);
}

void PaintGroupBoxFace(HDC dc, const TGroupBox& box, HFONT font) {
  const COLORREF face = ColorOf(box.Color());
  FillSolid(dc, RECT{0, 0, box.Width(), box.Height()}, face);
  HGDIOBJ old = SelectObject(dc, font);
  const int h = TextHeightOf(dc, "0");
  // The etched frame: a highlight rectangle with a shadow one a pixel up-left.
  RECT frame{1, h / 2, box.Width(), box.Height()};
  HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  FrameRect(dc, &frame, light);
  OffsetRect(&frame, -1, -1);
  FrameRect(dc, &frame, dark);
  DeleteObject(light);
  DeleteObject(dark);
  if (!box.Caption().empty()) {
    RECT text{8, 0, 8, h};
    const std::string& caption = box.Caption();
    DrawTextA(dc, caption.data(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_CALCRECT);
    FillSolid(dc, text, face);
    DrawControlText(dc, caption, text, DT_SINGLELINE, ColorOf(box.Font().Color), box.Enabled());
  }
  SelectObject(dc, old);
}

void PaintLabel(HDC dc, const TLabel& label, HFONT font) {
  RECT r{label.Left(), label.Top(), label.Left() + label.Width(), label.Top() + label.Height()};
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  if (!label.Transparent) FillSolid(dc, r, ColorOf(label.Color()));
  SelectObject(dc, font);
  DrawControlText(dc, label.Caption(), r, DT_EXPANDTABS | AlignmentFormat(label.Alignment),
                  ColorOf(label.Font().Color), label.Enabled());
  RestoreDC(dc, saved);
}

SIZE MeasureLabel(const TLabel& label, HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // An empty caption keeps the height of a line, as Delphi's labels do.
  const std::string text = label.Caption().empty() ? std::string(" ") : label.Caption();
  RECT r{0, 0, label.Width(), label.Height()};
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, DT_EXPANDTABS | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void DrawGlyphAndCaption(HDC dc, RECT rect, const TGlyph* glyph, int index, int count,
                         const std::string& caption, COLORREF color, bool enabled) {
  const int gw = glyph != nullptr ? glyph->Width() / std::max(count, 1) : 0;
  const int gh = glyph != nullptr ? glyph->Height() : 0;
  SIZE text{};
  if (!caption.empty()) {
    RECT calc{0, 0, 0, 0};
    DrawTextA(dc, caption.data(), static_cast<int>(caption.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
    text = SIZE{calc.right, calc.bottom};
  }
  const int spacing = (gw > 0 && text.cx > 0) ? 4 : 0;
  const int total = gw + spacing + text.cx;
  int x = rect.left + (rect.right - rect.left - total + 1) / 2;
  if (glyph != nullptr) {
    glyph->Draw(dc, x, rect.top + (rect.bottom - rect.top - gh + 1) / 2, index, count);
    x += gw + spacing;
  }
  if (text.cx > 0) {
    RECT r{x, rect.top, x + text.cx, rect.bottom};
    DrawControlText(dc, caption, r, DT_SINGLELINE | DT_VCENTER | DT_LEFT, color, enabled);
  }
}

}  // namespace win32
