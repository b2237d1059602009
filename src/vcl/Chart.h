// A bar chart with a scale: one bar per value, a label under each, and
// grid lines with their values at the left. Drawn on the canvas, so the
// headless back end can show a test what it drew.
#pragma once

#include <string>
#include <vector>

#include "vcl/Graphics.h"

class TBarChart : public TGraphicControl {
 public:
  TBarChart(TComponent* AOwner, TControl* AParent);

  const std::vector<double>& Values() const { return values_; }
  const std::vector<std::string>& Labels() const { return labels_; }
  // Values and the labels under their bars; repaints.
  void SetData(std::vector<double> values, std::vector<std::string> labels);
  std::string ScaleSuffix = "h";  // after each number of the scale
  TColor BarColor = clNavy;

  // The top of the scale (a whole number of steps) and its step.
  double ScaleTop() const;
  double ScaleStep() const;
  // Where bar i goes, in the control's client coordinates.
  TRect BarRect(int index) const;
  TRect PlotArea() const;

  void Paint(TCanvas& canvas) override;
  // The margins and the room for the scale and the labels scale with the
  // form, as the font does.
  void ScaleFromDesign(int pixelsPerInch) override;

 private:
  // Which bars have their label: every one where the widest label fits the
  // room of one bar, else every other one (1, 3, 5...), every fifth (1, 5,
  // 10...) or every tenth (1, 10, 20...); measured on the canvas.
  int LabelStep(TCanvas& canvas) const;
  static bool Labelled(int index, int step);
  int Scaled(int pixels) const;
  std::vector<double> values_;
  std::vector<std::string> labels_;
  int pixelsPerInch_;
};
