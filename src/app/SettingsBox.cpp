#include "app/SettingsBox.h"

#include <algorithm>

#include "vcl/Backend.h"
#include "vcl/Dpi.h"

namespace settings_box {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void Frame(TForm& box, const char* name, const char* caption) {
  box.Name = name;
  box.SetCaption(caption);
  box.BorderStyle = bsDialog;
  box.BorderIconMinimize = false;
  box.BorderIconMaximize = false;
  box.FormStyle = fsStayOnTop;
  box.Position = poScreenCenter;
  box.SetColor(clBtnFace);
  box.SetFont(TFont{"MS Sans Serif", -11, clWindowText, false});
}

TMeasure::TMeasure(const TFont& font) : measured_(font), ppi_(ScreenPixelsPerInch()) {
  measured_.Height = MulDivRound(measured_.Height, ppi_, kDesignPixelsPerInch);
}

int TMeasure::operator()(const std::string& text) const {
  return MulDivRound(Backend().TextWidth(text, measured_), kDesignPixelsPerInch, ppi_) + 1;
}

int TMeasure::RefusalWidth(const std::vector<std::string>& refusals) const {
  int refusal = 0, word = 0;
  for (const std::string& text : refusals) {
    refusal = std::max(refusal, (*this)(text));
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = std::min(text.find(' ', at), text.size());
      word = std::max(word, (*this)(text.substr(at, end - at)));
    }
  }
  return 2 * kMargin + (refusal + 1) / 2 + word;
}

TLabel* PlaceRefusal(TForm& box, int top, int width) {
  TLabel* label = Place<TLabel>(&box, &box, "LabelRecusa", "", kMargin, top);
  label->AutoSize = false;
  label->SetBounds(kMargin, top, width - 2 * kMargin, 26);
  TFont font = box.Font();
  font.Color = clRed;
  label->SetFont(font);
  return label;
}

TButtons PlaceButtons(TForm& box, int top, int width, int firstTabOrder) {
  auto button = [&](const char* name, const char* caption, int left, int tabOrder) {
    auto* b = Place<TBitBtn>(&box, &box, name, caption, left, top, kButtonWidth, 25);
    b->TabOrder = tabOrder;
    return b;
  };
  const int cancelLeft = width - kMargin - kButtonWidth;
  TButtons buttons{button("BotaoOK", "OK", cancelLeft - 8 - kButtonWidth, firstTabOrder),
                   button("BotaoCancelar", "Cancelar", cancelLeft, firstTabOrder + 1)};
  buttons.OK->Default = true;
  buttons.Cancelar->Cancel = true;
  return buttons;
}

}  // namespace settings_box
