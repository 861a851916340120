// The window's test program: starts the toolkit with the real application
// object (whose start-up opens the main frame), then runs the tests inside an
// active event loop. Listing the tests needs no display and skips the toolkit.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/app.h"
#include "app/display.h"
#include "app/toolkit_bridge.h"
#include "screenshots.h"

namespace {

void fail_on_toolkit_assert(const wxString& file, int line, const wxString& function, const wxString& condition,
                            const wxString& message) {
  ADD_FAILURE_AT(mites::to_utf8(file).c_str(), line)
      << "toolkit assertion in " << function << ": " << condition << " " << message;
}

// "--screenshots=DIR" asks for pictures of the window instead of tests,
// "--screenshot-set=NAME" for one of the other sets (see screenshots.h).
std::string flag_value(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.substr(0, flag.size()) == flag) return std::string(argument.substr(flag.size()));
  }
  return {};
}

int run_with_toolkit(int argc, char** argv) {
  // Log messages go to standard error, never into a dialog that waits for a user.
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxApp::SetInstance(new mites::jumping_mites_1_4_winApp());
  if (!wxEntryStart(argc, argv)) {
    wxLog::FlushActive();
    std::fputs("mites_gui_tests: the toolkit did not start\n", stderr);
    return 1;
  }
  wxSetAssertHandler(fail_on_toolkit_assert);
  int result = 1;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    if (wxTheApp->CallOnInit()) {
      const std::string folder = flag_value(argc, argv, "--screenshots=");
      result = folder.empty() ? RUN_ALL_TESTS()
                              : mites::gui_test::take_screenshots(folder, flag_value(argc, argv, "--screenshot-set="));
      wxTheApp->OnExit();
    }
  }
  wxEntryCleanup();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const mites::DisplayCheck display;
  if (!display.missing_reason().empty()) {
    std::fprintf(stderr, "mites_gui_tests: %s; run it through scripts/gui-tests.sh\n",
                 display.missing_reason().c_str());
    return 1;
  }
  // The choosers' remembered folder and any other configuration go into a
  // folder of this run, never into the configuration of whoever runs the tests.
  char config_home[] = "/tmp/mites-gui-config-XXXXXX";
  if (mkdtemp(config_home) != nullptr) setenv("XDG_CONFIG_HOME", config_home, 1);
  const int status = run_with_toolkit(argc, argv);
  std::filesystem::remove_all(config_home);
  return status;
}
