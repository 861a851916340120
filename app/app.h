// jumping_mites_1_4_winApp: the application object; its start-up connects the
// core's messages and translations to the toolkit and opens the main frame.
#pragma once

#include <wx/app.h>

namespace mites {

class jumping_mites_1_4_winApp : public wxApp {
 public:
  bool OnInit() override;
};

}  // namespace mites
