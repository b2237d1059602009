/*
 * Passes repaint requests to the back end and paints icons over a filled background.
 */
#include "vcl/Graphics.h"

#include "vcl/Backend.h"

void TGraphicControl::Invalidate() { Backend().ControlInvalidated(this); }

void TImage::Paint(TCanvas& canvas) {
  canvas.FillRect(TRect{0, 0, Width(), Height()}, Color());
  if (Icon != 0) canvas.DrawIcon(0, 0, Icon);
}
