/*
 * Computes the relative luminance of each colour from its sRGB channels and forms the contrast
 * ratio from the two. That ratio picks a readable label colour.
 */
#include "app/contrast.h"

#include <algorithm>
#include <cmath>

namespace mites {

namespace {

double linear(unsigned char channel) {
  const double c = channel / 255.0;
  // Values at or below 0.04045 are scaled linearly; e.g. 255 gives 1.0 and 0 gives 0.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const wxColour& colour) {
  return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

}  // namespace

double contrast_ratio(const wxColour& a, const wxColour& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour readable_label(const wxColour& background, const wxColour& theme_text) {
  if (contrast_ratio(background, theme_text) >= readable_contrast) return theme_text;
  const wxColour black(0, 0, 0), white(255, 255, 255);
  // On equal ratios black is chosen.
  return contrast_ratio(background, black) >= contrast_ratio(background, white) ? black : white;
}

}  // namespace mites
