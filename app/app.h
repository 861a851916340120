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
  // Opens the frame; files set by open_at_start are handed to it once the
  // event loop runs, and only to the first frame.
  bool OnInit() override;
};

// Files from the command line, for the frame that start-up opens: each runs
// the command its name fits, or all of them command where one is given.
void open_at_start(std::vector<std::string> files, std::optional<FileCommand> command = std::nullopt);

}  // namespace mites
