#include "screenshots.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "app/frame.h"
#include "app/ids.h"
#include "app/key_dialog.h"
#include "app/long_work.h"
#include "app/ui_text.h"
#include "gui_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mites::gui_test {

namespace {

// The shift that brings the lowest bit of mask to bit 0.
int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// What the display shows inside rect, read back from the X server's screen as
// xwd does (the toolkit's screen reading misses windows mapped lately).
bool save_screen_area(const wxRect& rect, const std::string& file) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                           static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
  bool saved = false;
  if (shot != nullptr) {
    wxImage image(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y) {
      for (int x = 0; x < rect.width; ++x) {
        const unsigned long pixel = XGetPixel(shot, x, y);
        image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> shift_of(shot->red_mask)),
                     static_cast<unsigned char>((pixel & shot->green_mask) >> shift_of(shot->green_mask)),
                     static_cast<unsigned char>((pixel & shot->blue_mask) >> shift_of(shot->blue_mask)));
      }
    }
    XDestroyImage(shot);
    saved = image.SaveFile(from_utf8(file), wxBITMAP_TYPE_PNG);
  }
  XCloseDisplay(display);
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

  // The status bar's one field, showing a highlighted item's help text.
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ID_MENU_QUIT);
  frame->ProcessWindowEvent(highlight);
  pump_events(std::chrono::milliseconds(300));
  saved = save_screen_area(frame->GetScreenRect(), in_folder("frame-status.png")) && saved;

  {
    CiDet dialog(frame, wxID_ANY);
    dialog.Show();
    dialog.Raise();
    pump_events(std::chrono::milliseconds(1000));
    saved = save_screen_area(dialog.GetScreenRect(), in_folder("key-dialog-decipher.png")) && saved;
    dialog.Hide();
  }
  // The enciphering form, with its repeat row.
  CiDet dialog(frame, wxID_ANY, true);
  dialog.Show();
  dialog.Raise();
  pump_events(std::chrono::milliseconds(1000));
  saved = save_screen_area(dialog.GetScreenRect(), in_folder("key-dialog.png")) && saved;
  saved = save_screen_area(wxDisplay().GetGeometry(), in_folder("screen.png")) && saved;
  dialog.Hide();

  {
    LongWork work(frame, ui_text("enciphering"), "big.bin");
    work.progress()(long_work_threshold, 3 * long_work_threshold);
    pump_events(std::chrono::milliseconds(1000));
    saved = save_screen_area(wxDisplay().GetGeometry(), in_folder("progress.png")) && saved;
  }
  return saved ? 0 : 1;
}

}  // namespace mites::gui_test
