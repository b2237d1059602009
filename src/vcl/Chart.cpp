#include "vcl/Chart.h"

#include <algorithm>
#include <cmath>

#include "vcl/Dpi.h"
#include "vcl/SysUtils.h"

namespace {
// At 96 pixels per inch.
constexpr int kScaleWidth = 30;  // room for the scale's numbers
constexpr int kLabelHeight = 16; // room for the labels under the bars
constexpr int kMargin = 8;
constexpr int kTextHalfHeight = 7;  // a scale number's box about its line
constexpr int kGap = 3;             // between the scale's numbers and its line, and between labels

// Labels every `step` bars, and how many bars apart the closest two are
// (1 and 5 for a step of five).
constexpr int kSteps[] = {1, 2, 5, 10};
int Spacing(int step) { return step <= 2 ? step : step - 1; }
}  // namespace

TBarChart::TBarChart(TComponent* AOwner, TControl* AParent)
    : TGraphicControl(AOwner, AParent), pixelsPerInch_(PixelsPerInchNow()) {
  SetColor(clWindow);
}

void TBarChart::ScaleFromDesign(int pixelsPerInch) {
  if (pixelsPerInch > 0) pixelsPerInch_ = pixelsPerInch;
  TGraphicControl::ScaleFromDesign(pixelsPerInch);
}

int TBarChart::Scaled(int pixels) const { return MulDivRound(pixels, pixelsPerInch_, kDesignPixelsPerInch); }

void TBarChart::SetData(std::vector<double> values, std::vector<std::string> labels) {
  values_ = std::move(values);
  labels_ = std::move(labels);
  Invalidate();
}

double TBarChart::ScaleStep() const {
  const double top = values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
  // The smallest step that needs no more than six lines.
  for (double step : {1.0, 2.0, 3.0, 4.0, 6.0, 12.0, 24.0, 48.0, 96.0})
    if (std::ceil(top / step - 1e-9) <= 6) return step;
  return std::ceil(top / 6);
}

double TBarChart::ScaleTop() const {
  const double top = values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
  const double step = ScaleStep();
  return std::max(1.0, std::ceil(top / step - 1e-9)) * step;
}

TRect TBarChart::PlotArea() const {
  const int left = Scaled(kScaleWidth), top = Scaled(kMargin);
  return TRect{left, top, std::max(left + 1, Width() - Scaled(kMargin)), std::max(top + 1, Height() - Scaled(kLabelHeight))};
}

TRect TBarChart::BarRect(int index) const {
  const TRect plot = PlotArea();
  const int n = std::max<int>(1, static_cast<int>(values_.size()));
  const int left = plot.Left + plot.Width() * index / n;
  const int right = plot.Left + plot.Width() * (index + 1) / n;
  const double value = index >= 0 && index < static_cast<int>(values_.size()) ? std::max(0.0, values_[static_cast<std::size_t>(index)]) : 0;
  const int height = static_cast<int>(std::lround(value / ScaleTop() * plot.Height()));
  return TRect{left + 1, plot.Bottom - height, std::max(left + 2, right - 1), plot.Bottom};
}

bool TBarChart::Labelled(int index, int step) {
  if (step <= 2) return index % step == 0;
  const int number = index + 1;
  return number == 1 || number % step == 0;
}

int TBarChart::LabelStep(TCanvas& canvas) const {
  const int n = static_cast<int>(values_.size());
  if (n == 0) return 1;
  int widest = 0;
  for (const std::string& label : labels_) widest = std::max(widest, canvas.TextWidth(label, Font()));
  const int need = widest + Scaled(kGap);
  const int width = PlotArea().Width();
  for (int step : kSteps)
    if (Spacing(step) * width >= need * n) return step;
  return kSteps[std::size(kSteps) - 1];
}

void TBarChart::Paint(TCanvas& canvas) {
  canvas.FillRect(TRect{0, 0, Width(), Height()}, Color());
  const TRect plot = PlotArea();
  TFont font = Font();
  // The scale: a grid line and its number at every step.
  const double top = ScaleTop(), step = ScaleStep();
  const int half = Scaled(kTextHalfHeight);
  for (double v = 0; v <= top + 1e-9; v += step) {
    const int y = plot.Bottom - static_cast<int>(std::lround(v / top * plot.Height()));
    canvas.Line(plot.Left, y, plot.Right, y, v == 0 ? clBlack : clSilver);
    canvas.TextRect(TRect{0, y - half, plot.Left - Scaled(kGap), y + half}, Format("%g", v) + ScaleSuffix, font,
                    taRightJustify);
  }
  canvas.Line(plot.Left, plot.Top, plot.Left, plot.Bottom, clBlack);
  const int n = static_cast<int>(values_.size());
  const int every = LabelStep(canvas);
  // Each label centred under its bar, in the room up to its neighbours.
  const int room = n > 0 ? Spacing(every) * plot.Width() / n : 0;
  for (int i = 0; i < n; ++i) {
    const TRect bar = BarRect(i);
    if (bar.Height() > 0) canvas.FillRect(bar, BarColor);
    if (Labelled(i, every) && i < static_cast<int>(labels_.size())) {
      const int centre = (bar.Left + bar.Right) / 2;
      canvas.TextRect(TRect{centre - room / 2, plot.Bottom + 1, centre + room - room / 2, Height()},
                      labels_[static_cast<std::size_t>(i)], font, taCenter);
    }
  }
}
