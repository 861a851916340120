// jumping-mites: the window of Jumping Mites.
#include <cstdio>

#include <wx/app.h>

#include "app/app.h"
#include "app/display.h"

wxIMPLEMENT_APP_NO_MAIN(mites::jumping_mites_1_4_winApp);

int main(int argc, char** argv) {
  const mites::DisplayCheck display;
  if (!display.missing_reason().empty()) {
    std::fprintf(stderr,
                 "jumping-mites: %s.\n"
                 "The window needs a graphical desktop. Without one, the command-line tool `mites` "
                 "does the same work:\n"
                 "  mites encipher FILE   mites decipher FILE_c3   mites hash FILE   mites --help\n",
                 display.missing_reason().c_str());
    return 1;
  }
  return wxEntry(argc, argv);
}
