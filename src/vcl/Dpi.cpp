/*
 * Rounds scaled whole numbers and picks the drawing for a screen: the percentage from PictureScale
 * selects the id in ScaledPictureId.
 */
#include "vcl/Dpi.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

int MulDivRound(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t half = std::llabs(denominator) / 2;
  // Round the magnitude, then put the sign back: halves go away from zero.
  const bool negative = (product < 0) != (denominator < 0);
  // For 5 * 144 / 96, 720 plus 48 is 768, which divides to 8; -5 gives -8.
  const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > INT_MAX || result < INT_MIN) return -1;
  return static_cast<int>(result);
}

int PictureScale(int pixelsPerInch) {
  // Percent of 96, compared in 96ths to stay exact.
  const int scaled = pixelsPerInch * 100;
  int best = 100;
  // Ascending order and a strict comparison settle ties: 120 pixels per inch gives 12000, 2400
  // from both 9600 and 14400, so 100 stays.
  for (int candidate : {150, 200})
    if (std::abs(scaled - candidate * kDesignPixelsPerInch) < std::abs(scaled - best * kDesignPixelsPerInch))
      best = candidate;
  return best;
}

int ScaledPictureId(int resourceId, int pictureScale) {
  if (resourceId == 0) return 0;
  switch (pictureScale) {
    case 150: return resourceId + kPictureIdStep;
    case 200: return resourceId + 2 * kPictureIdStep;
    default: return resourceId;
  }
}
