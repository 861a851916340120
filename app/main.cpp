// jumping-mites: the window of Jumping Mites.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/app.h"
#include "app/command_line.h"
#include "app/display.h"
#include "app/file_manager_scripts.h"
#include "common/settings.h"
#include "common/translate.h"

wxIMPLEMENT_APP_NO_MAIN(mites::jumping_mites_1_4_winApp);

namespace {

constexpr int exit_usage = 2;

// Prints "jumping-mites: <text>" and a line end on standard error.
void say_error(const std::string& text) {
  const std::string line = std::string("jumping-mites: ").append(text).append("\n");
  std::fputs(line.c_str(), stderr);
}

int install_scripts() {
  const std::string folder = mites::file_manager_scripts_folder();
  if (folder.empty()) {
    say_error(mites::tr("neither XDG_DATA_HOME nor HOME is set"));
    return 1;
  }
  std::string error;
  const std::string written = mites::install_file_manager_scripts(folder, error);
  if (written.empty()) {
    say_error(error);
    return 1;
  }
  const std::string done =
      std::string("jumping-mites: ")
          .append(mites::filled(mites::tr("the file manager's Scripts menu now holds %s"), {written}))
          .append("\n");
  std::fputs(done.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What is said before the toolkit starts (and takes over the lookup) is in the user's language too.
  mites::install_catalog_translator();
  const mites::StartupRequest request = mites::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (request.kind) {
    case mites::StartupRequest::Kind::help:
      std::fputs(mites::window_usage().c_str(), stdout);
      return 0;
    case mites::StartupRequest::Kind::version:
      std::printf("jumping-mites %s\n", mites::settings::version);
      return 0;
    case mites::StartupRequest::Kind::install_scripts:
      return install_scripts();
    case mites::StartupRequest::Kind::usage_error:
      say_error(request.error + mites::tr(" (see jumping-mites --help)"));
      return exit_usage;
    case mites::StartupRequest::Kind::open_window:
      break;
  }

  const mites::DisplayCheck display;
  if (!display.missing_reason().empty()) {
    say_error(display.missing_reason() + ".");
    std::fputs(mites::tr("The window needs a graphical desktop. Without one, the command-line tool `mites` "
                         "does the same work:\n"
                         "  mites encipher FILE   mites decipher FILE_c3   mites hash FILE   mites --help\n")
                   .c_str(),
               stderr);
    return 1;
  }
  mites::open_at_start(mites::absolute_paths(request.files), request.command);
  // The toolkit sees the program's name only: the files are the window's, not its options.
  int toolkit_argc = 1;
  return wxEntry(toolkit_argc, argv);
}
