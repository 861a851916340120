/*
 * The command line's files and command wait in namespace-level state until OnInit builds the
 * frame. OnInit then hands them over once through CallAfter, so the work starts after the event
 * loop runs. The constructor names the program and picks the XDG file layout before the toolkit
 * starts.
 */
#include "app/app.h"

#include <utility>

#include <wx/image.h>
#include <wx/stdpaths.h>

#include "app/frame.h"
#include "app/toolkit_bridge.h"
#include "app/window_icon.h"

namespace mites {

namespace {

std::vector<std::string> files_at_start;
std::optional<FileCommand> command_at_start;

}  // namespace

void open_at_start(std::vector<std::string> files, std::optional<FileCommand> command) {
  files_at_start = std::move(files);
  command_at_start = command;
}

jumping_mites_1_4_winApp::jumping_mites_1_4_winApp() {
  SetAppName(application_id);
  SetClassName(application_id);
  // The configuration (the choosers' last folder) goes where the desktop
  // keeps it: $XDG_CONFIG_HOME/jumping-mites.conf.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
}

bool jumping_mites_1_4_winApp::OnInit() {
  install_toolkit_hooks();
  wxInitAllImageHandlers();
  auto* frame = new stone_bridgeFrame(nullptr, wxID_ANY);
  use_themed_icon(frame, application_id);
  frame->Show();
  SetTopWindow(frame);
  if (!files_at_start.empty()) {
    // std::exchange empties the stored state, so a second OnInit hands nothing on.
    frame->CallAfter([frame, files = std::exchange(files_at_start, {}), command = std::exchange(command_at_start, {})] {
      if (command) {
        frame->run_on_files(*command, files);
      } else {
        frame->open_files(files);
      }
    });
  }
  return true;
}

}  // namespace mites
