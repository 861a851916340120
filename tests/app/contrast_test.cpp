#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/settings.h>

#include "app/contrast.h"
#include "app/key_dialog.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

// Known ratios of the accessibility guidelines' formula.
TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    wxColour a, b;
    double ratio;
  };
  const Case cases[] = {
      {wxColour(0, 0, 0), wxColour(255, 255, 255), 21.0},
      {wxColour(255, 255, 255), wxColour(0, 0, 0), 21.0},
      {wxColour(120, 120, 120), wxColour(120, 120, 120), 1.0},
      {wxColour(119, 119, 119), wxColour(255, 255, 255), 4.48},  // #777 on white: just below 4.5
  };
  for (const Case& c : cases) EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01);
}

// A light theme's dark text stays; a dark theme's light text on the light
// fixed colours gives way to black.
TEST(Contrast, ALabelTheThemeCannotShowReadablyGivesWayToBlackOrWhite) {
  const wxColour green(178, 244, 178), red(247, 164, 164), dark_red(120, 0, 0);
  EXPECT_EQ(readable_label(green, wxColour(40, 40, 40)), wxColour(40, 40, 40));
  EXPECT_EQ(readable_label(green, wxColour(238, 238, 236)), wxColour(0, 0, 0));
  EXPECT_EQ(readable_label(red, wxColour(255, 255, 255)), wxColour(0, 0, 0));
  EXPECT_EQ(readable_label(dark_red, wxColour(30, 30, 30)), wxColour(255, 255, 255));
}

using KeyDialogContrast = FrameTest;

// Under whatever theme the run has (scripts/test.sh runs this once more
// under GTK_THEME=Adwaita:dark), the buttons keep their fixed colours and
// their labels stay readable on them.
TEST_F(KeyDialogContrast, ButtonsKeepTheirColoursAndReadableLabels) {
  CiDet dialog(frame_, wxID_ANY, true);
  const wxColour theme_text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  struct Button {
    wxButton* button;
    wxColour colour;
  };
  for (const Button& b : {Button{dialog.ok_button(), wxColour(178, 244, 178)},
                          Button{dialog.abort_button(), wxColour(247, 164, 164)}}) {
    SCOPED_TRACE(b.button->GetName().ToStdString());
    EXPECT_EQ(b.button->GetBackgroundColour(), b.colour);
    EXPECT_GE(contrast_ratio(b.button->GetForegroundColour(), b.colour), readable_contrast)
        << "theme text " << theme_text.GetAsString().ToStdString();
  }
}

}  // namespace
}  // namespace mites::gui_test
