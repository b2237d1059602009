#include "vcl/Chart.h"

#include <algorithm>
#include <cmath>

#include "vcl/SysUtils.h"

namespace {
constexpr int kScaleWidth = 30;  // room for the scale's numbers
constexpr int kLabelHeight = 16; // room for the labels under the bars
constexpr int kMargin = 8;
}  // namespace

TBarChart::TBarChart(TComponent* AOwner, TControl* AParent) : TGraphicControl(AOwner, AParent) {
  SetColor(clWindow);
}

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
  return TRect{kScaleWidth, kMargin, std::max(kScaleWidth + 1, Width() - kMargin),
               std::max(kMargin + 1, Height() - kLabelHeight)};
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

void TBarChart::Paint(TCanvas& canvas) {
  canvas.FillRect(TRect{0, 0, Width(), Height()}, Color());
  const TRect plot = PlotArea();
  TFont font = Font();
  // The scale: a grid line and its number at every step.
  const double top = ScaleTop(), step = ScaleStep();
  for (double v = 0; v <= top + 1e-9; v += step) {
    const int y = plot.Bottom - static_cast<int>(std::lround(v / top * plot.Height()));
    canvas.Line(plot.Left, y, plot.Right, y, v == 0 ? clBlack : clSilver);
    canvas.TextRect(TRect{0, y - 7, plot.Left - 3, y + 7}, Format("%g", v) + ScaleSuffix, font, taRightJustify);
  }
  canvas.Line(plot.Left, plot.Top, plot.Left, plot.Bottom, clBlack);
  const int n = static_cast<int>(values_.size());
  // Every label where they fit, every other one where they do not.
  const int every = n > 0 && plot.Width() / n < 18 ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    const TRect bar = BarRect(i);
    if (bar.Height() > 0) canvas.FillRect(bar, BarColor);
    if (i % every == 0 && i < static_cast<int>(labels_.size()))
      canvas.TextRect(TRect{bar.Left - 6, plot.Bottom + 1, bar.Right + 6, Height()}, labels_[static_cast<std::size_t>(i)],
                      font, taCenter);
  }
}
