// jumping_mites_1_4_winApp: the application object; its start-up connects the
// core's messages and translations to the toolkit and opens the main frame.
#pragma once

#include <string>
#include <vector>

#include <wx/app.h>

namespace mites {

class jumping_mites_1_4_winApp : public wxApp {
 public:
  // Opens the frame; files set by open_at_start are handed to it once the
  // event loop runs, and only to the first frame.
  bool OnInit() override;
};

// Files from the command line, for the frame that start-up opens.
void open_at_start(std::vector<std::string> files);

}  // namespace mites
