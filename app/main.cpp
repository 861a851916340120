// jumping-mites: the window of Jumping Mites.
#include <cstdio>
#include <string>

#include <wx/app.h>

#include "app/app.h"
#include "app/display.h"

wxIMPLEMENT_APP_NO_MAIN(mites::jumping_mites_1_4_winApp);

int main(int argc, char** argv) {
  const std::string reason = mites::missing_display_reason();
  if (!reason.empty()) {
    std::fprintf(stderr,
                 "jumping-mites: %s.\n"
                 "The window needs a graphical desktop. Without one, use the command-line tool "
                 "`mites` instead, for example:\n"
                 "  mites encipher FILE      mites decipher FILE_c3      mites --help\n",
                 reason.c_str());
    return 1;
  }
  return wxEntry(argc, argv);
}
