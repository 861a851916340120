// The window's identity on the desktop: the names a desktop matches it to its
// desktop entry with, and its icon from the icon theme.
#include <fstream>
#include <set>
#include <string>

#include <wx/app.h>
#include <wx/log.h>

#include "app/app.h"
#include "app/window_icon.h"
#include "gui_test_support.h"
#include "x11_windows.h"

namespace mites::gui_test {
namespace {

// The value of key in the desktop entry of dist/, empty when it has none.
std::string desktop_entry_value(const std::string& key) {
  std::ifstream entry(std::string(MITES_SOURCE_DIR) + "/dist/jumping-mites.desktop");
  std::string line;
  while (std::getline(entry, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

TEST(WindowIdentity, TheProgramIsNamedAsItsDesktopEntry) {
  const std::string wm_class = desktop_entry_value("StartupWMClass");
  ASSERT_FALSE(wm_class.empty()) << "the desktop entry names the window's class";
  EXPECT_EQ(application_id, wm_class);
  EXPECT_EQ(desktop_entry_value("Icon"), application_id);
  EXPECT_EQ(std::string(wxTheApp->GetAppName().utf8_str()), application_id);
  EXPECT_EQ(std::string(wxTheApp->GetClassName().utf8_str()), application_id);
}

// The toolkit takes the class for every window it maps after start-up: the
// frame carries the desktop entry's StartupWMClass. Without it the class
// would come from the program's name, here "Mites_gui_tests" (which the
// display's leader window, made before the class was known, still carries).
TEST_F(FrameTest, TheFrameCarriesTheDesktopEntrysWindowClass) {
  pump_events(std::chrono::milliseconds(100));
  EXPECT_EQ(top_window_classes().count(application_id), 1U) << "no top window of class " << application_id;
}

class RecordingLog : public wxLog {
 public:
  std::string text;

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { text += message.utf8_str(); }
};

// An icon the theme has comes in its sizes; a missing one gives no icon and
// no message, and the window keeps the toolkit's default.
TEST(WindowIdentity, TheIconComesFromTheThemeAndAMissingOneIsQuiet) {
  auto* recording = new RecordingLog;
  wxLog* previous = wxLog::SetActiveTarget(recording);
  EXPECT_FALSE(themed_icons("dialog-information").IsEmpty()) << "the toolkit's own theme has this icon";
  EXPECT_TRUE(themed_icons("no-such-icon-of-jumping-mites").IsEmpty());
  wxLog::FlushActive();
  EXPECT_EQ(recording->text, "");
  delete wxLog::SetActiveTarget(previous);
}

}  // namespace
}  // namespace mites::gui_test
