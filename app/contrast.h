// Readable labels on the key dialog's coloured buttons, whatever the theme.
#pragma once

#include <wx/colour.h>

namespace mites {

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the
// lighter first; 1 for equal colours, 21 for black on white.
double contrast_ratio(const wxColour& a, const wxColour& b);

// At least this ratio keeps a label readable (the guidelines' level for text).
inline constexpr double readable_contrast = 4.5;

// The label colour for a button of the fixed colour background: the theme's
// own text colour where it is readable there (a light theme: the look stays
// as it was), else black or white, whichever reads better (a dark theme's
// light text on a light fixed colour).
wxColour readable_label(const wxColour& background, const wxColour& theme_text);

}  // namespace mites
