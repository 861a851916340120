#include "app/app.h"

#include <wx/image.h>

#include "app/frame.h"
#include "app/ui_text.h"

namespace mites {

bool jumping_mites_1_4_winApp::OnInit() {
  install_toolkit_hooks();
  wxInitAllImageHandlers();
  auto* frame = new stone_bridgeFrame(nullptr, wxID_ANY);
  frame->Show();
  SetTopWindow(frame);
  return true;
}

}  // namespace mites
