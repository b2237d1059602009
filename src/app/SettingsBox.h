// What the settings boxes ("Limite mensal", "Tarifa") share: the dialog's
// frame, texts measured in the box's font, a red refusal under the fields,
// and OK and Cancelar at the right.
#pragma once

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace settings_box {

inline constexpr int kMargin = 14;
inline constexpr int kGap = 8;
inline constexpr int kButtonWidth = 96;

// A field's text without the blanks and tabs around it.
std::string Trimmed(const std::string& text);

// A dialog on top, centred, in the program's face.
void Frame(TForm& box, const char* name, const char* caption);

// Widths of texts in the box's font, at the box's design scale. Measured at
// the screen's scale, which the box takes when shown: a font's width does
// not grow just as its height is scaled, and a system that puts a wider
// face in its place moves the fields right and widens the box, rather than
// letting a label run under its field.
class TMeasure {
 public:
  explicit TMeasure(const TFont& font);
  int operator()(const std::string& text) const;
  // The width the refusal's label of two lines needs for the longest of
  // them: each line may lose up to a word to the wrapping.
  int RefusalWidth(const std::vector<std::string>& refusals) const;

 private:
  TFont measured_;
  int ppi_;
};

// The refusal's label: red, two lines across the box.
TLabel* PlaceRefusal(TForm& box, int top, int width);

struct TButtons {
  TBitBtn* OK;
  TBitBtn* Cancelar;
};
// OK (the default) and Cancelar at the right of a box `width` wide.
TButtons PlaceButtons(TForm& box, int top, int width, int firstTabOrder);

}  // namespace settings_box
