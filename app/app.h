// jumping_mites_1_4_winApp: the application object; its start-up connects the
// core's messages and translations to the toolkit and opens the main frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/command_line.h"

namespace mites {

class jumping_mites_1_4_winApp : public wxApp {
 public:
  // Names the program as its desktop entry does (application_id), before the
  // toolkit starts: the toolkit takes the class for the windows' WM_CLASS.
  jumping_mites_1_4_winApp();

  // Opens the frame; files set by open_at_start are handed to it once the
  // event loop runs, and only to the first frame.
  bool OnInit() override;
};

// The name of the desktop entry and its StartupWMClass: the window's class
// and the program's name, so that a desktop matches the window to the entry.
inline constexpr char application_id[] = "jumping-mites";

// Files from the command line, for the frame that start-up opens: each runs
// the command its name fits, or all of them command where one is given.
void open_at_start(std::vector<std::string> files, std::optional<FileCommand> command = std::nullopt);

}  // namespace mites
