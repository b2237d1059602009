// Screen scale. Forms are laid out at 96 pixels per inch; on a screen of
// another value each form multiplies its controls' positions, sizes and font
// heights by the screen's value over 96 as it is created.
#pragma once

constexpr int kDesignPixelsPerInch = 96;

// Windows' MulDiv: number * numerator / denominator in 64 bits, halves
// rounded away from zero; -1 for a zero denominator or a result out of range.
int MulDivRound(int number, int numerator, int denominator);

// The pictures come drawn at 100, 150 and 200 percent; the nearest scale to
// the screen's is shown at its own size, never stretched. A tie goes to the
// smaller picture.
int PictureScale(int pixelsPerInch);
// Resource ids of the larger drawings: the 100% id plus 1000 (150%) or 2000 (200%).
constexpr int kPictureIdStep = 1000;
int ScaledPictureId(int resourceId, int pictureScale);
