#include "app/app.h"

#include <utility>

#include <wx/image.h>

#include "app/frame.h"
#include "app/toolkit_bridge.h"

namespace mites {

namespace {

std::vector<std::string> files_at_start;

}  // namespace

void open_at_start(std::vector<std::string> files) { files_at_start = std::move(files); }

bool jumping_mites_1_4_winApp::OnInit() {
  install_toolkit_hooks();
  wxInitAllImageHandlers();
  auto* frame = new stone_bridgeFrame(nullptr, wxID_ANY);
  frame->Show();
  SetTopWindow(frame);
  if (!files_at_start.empty()) {
    frame->CallAfter([frame, files = std::exchange(files_at_start, {})] { frame->open_files(files); });
  }
  return true;
}

}  // namespace mites
