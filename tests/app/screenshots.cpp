#include "screenshots.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "app/frame.h"
#include "app/key_dialog.h"
#include "app/ui_text.h"
#include "gui_test_support.h"

namespace mites::gui_test {

namespace {

// What the display shows inside rect, read back from the screen itself.
bool save_screen_area(const wxRect& rect, const std::string& file) {
  wxScreenDC screen;
  wxBitmap bitmap(rect.width, rect.height);
  {
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  const bool saved = bitmap.ConvertToImage().SaveFile(from_utf8(file), wxBITMAP_TYPE_PNG);
  std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "could not write", file.c_str(), rect.width, rect.height);
  return saved;
}

}  // namespace

int take_screenshots(const std::string& folder) {
  auto* frame = dynamic_cast<stone_bridgeFrame*>(wxTheApp->GetTopWindow());
  if (frame == nullptr || !wxFileName::Mkdir(from_utf8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return 1;
  const auto in_folder = [&](const char* name) { return folder + "/" + name; };

  frame->Raise();
  pump_events(std::chrono::milliseconds(500));
  bool saved = save_screen_area(frame->GetScreenRect(), in_folder("frame.png"));

  CiDet dialog(frame, wxID_ANY);
  dialog.CentreOnParent();
  dialog.Show();
  dialog.Raise();
  pump_events(std::chrono::milliseconds(500));
  saved = save_screen_area(dialog.GetScreenRect(), in_folder("key-dialog.png")) && saved;
  saved = save_screen_area(wxDisplay().GetGeometry(), in_folder("screen.png")) && saved;
  dialog.Hide();
  return saved ? 0 : 1;
}

}  // namespace mites::gui_test
