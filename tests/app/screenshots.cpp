#include "screenshots.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/frame.h"
#include "app/ids.h"
#include "app/key_dialog.h"
#include "app/long_work.h"
#include "app/results_list.h"
#include "app/toolkit_bridge.h"
#include "gui_test_support.h"
#include "common/outcome.h"
#include "common/translate.h"
#include "hash/file_hash.h"

#include <X11/Xatom.h>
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

// A property of a window as 32-bit items (longs in Xlib's terms); empty when absent.
std::vector<long> window_property(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return items;
}

// The window that has the focus as the window manager draws it, title bar
// and border included; fallback when there is no window manager to ask.
wxRect active_window_rect(const wxRect& fallback) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fallback;
  wxRect rect = fallback;
  const Window root = DefaultRootWindow(display);
  const std::vector<long> active = window_property(display, root, "_NET_ACTIVE_WINDOW");
  XWindowAttributes attributes;
  if (!active.empty() && active[0] != 0 && XGetWindowAttributes(display, active[0], &attributes)) {
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, active[0], root, 0, 0, &x, &y, &child);
    std::vector<long> extents = window_property(display, active[0], "_NET_FRAME_EXTENTS");
    extents.resize(4, 0);  // left, right, top, bottom
    rect = wxRect(x - extents[0], y - extents[2], attributes.width + extents[0] + extents[1],
                  attributes.height + extents[2] + extents[3]);
  }
  // The screen in the X server's pixels: the toolkit's measure is smaller
  // where the display is scaled.
  const int screen = DefaultScreen(display);
  const wxRect whole(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
  XCloseDisplay(display);
  return rect.Intersect(whole);
}

// Pictures of the dialogs that files dropped on the frame bring up, taken
// while each is up; then the step's key answers it as a user would.
struct ModalStep {
  std::string file;
  int key;
  // Typed first into the key dialog's fields.
  std::string typed = {};
};

// The key into both fields of the key dialog that is up, as a user types it.
void type_key(const std::string& key) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<CiDet*>(window);
    if (dialog == nullptr || !dialog->IsShown()) continue;
    dialog->key_field()->ChangeValue(from_utf8(key));
    if (dialog->repeat_field() != nullptr) dialog->repeat_field()->ChangeValue(from_utf8(key));
  }
}

class ModalShooter {
 public:
  ModalShooter(std::vector<ModalStep> steps, bool& saved) : steps_(std::move(steps)), saved_(saved) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { shoot_next(); });
    timer_.Start(1200);
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  void shoot_next() {
    if (done()) return;
    const ModalStep& step = steps_[next_++];
    saved_ = save_screen_area(active_window_rect(wxDisplay().GetGeometry()), step.file) && saved_;
    if (!step.typed.empty()) type_key(step.typed);
    wxUIActionSimulator().Char(step.key);
    if (done()) timer_.Stop();
  }

  std::vector<ModalStep> steps_;
  bool& saved_;
  std::size_t next_ = 0;
  wxTimer timer_;
};

bool drop_and_shoot(stone_bridgeFrame* frame, const std::vector<std::string>& paths, std::vector<ModalStep> steps) {
  bool saved = true;
  ModalShooter shooter(std::move(steps), saved);
  wxArrayString names;
  for (const std::string& path : paths) names.push_back(from_utf8(path));
  static_cast<wxFileDropTarget*>(frame->GetDropTarget())->OnDropFiles(0, 0, names);
  const bool finished = pump_until([&] { return shooter.done(); }, std::chrono::seconds(30));
  pump_events(std::chrono::milliseconds(500));
  return finished && saved;
}

// A window shown without waiting for it, taken once the toolkit has drawn it.
bool shoot_window(wxTopLevelWindow& window, const std::string& file) {
  window.Show();
  window.Raise();
  pump_events(std::chrono::milliseconds(1000));
  const bool saved = save_screen_area(active_window_rect(window.GetScreenRect()), file);
  window.Hide();
  return saved;
}

// The results list of three files dropped together, in the words of the
// catalog in use.
bool shoot_results(wxWindow* parent, const std::string& file) {
  const std::string folder = (std::filesystem::temp_directory_path() / "letters").string();
  const auto in = [&](const char* name) { return folder + "/" + name; };
  ResultsDialog results(parent, {{in("april.txt_c3"), ResultRow::Kind::done, tr("deciphered"), in("april.txt")},
                                 {in("may.txt_c3"), ResultRow::Kind::done, tr("deciphered"), in("may.txt")},
                                 {in("june.txt_c3"), ResultRow::Kind::failed, tr("error deciphering"), "",
                                  describe(Outcome::failed(Failure::wrong_key))}});
  return shoot_window(results, file);
}

// The pictures of a setting of the display (dark theme, German, twice the scale).
int take_set(stone_bridgeFrame* frame, const std::string& folder, const std::string& set) {
  const auto in_folder = [&](const char* name) { return folder + "/" + name; };
  bool saved = false;
  if (set == "dark" || set == "scaled") {
    CiDet dialog(frame, wxID_ANY, true);
    dialog.SetTitle(key_dialog_title({"letter.txt"}));
    saved = shoot_window(dialog, in_folder(set == "dark" ? "key-dialog-dark.png" : "key-dialog-scaled.png"));
  } else if (set == "de") {
    // The frame made anew, with the catalogs of the build.
    install_catalogs(MITES_CATALOG_DIR);
    auto* german = new stone_bridgeFrame(nullptr, wxID_ANY);
    german->Show();
    german->Raise();
    german->SetFocus();
    pump_events(std::chrono::milliseconds(1000));
    saved = save_screen_area(active_window_rect(german->GetScreenRect()), in_folder("frame-de.png"));
    german->Destroy();
  } else {
    std::fprintf(stderr, "no set of pictures is named %s\n", set.c_str());
  }
  return saved ? 0 : 1;
}

}  // namespace

int take_screenshots(const std::string& folder, const std::string& set) {
  auto* frame = dynamic_cast<stone_bridgeFrame*>(wxTheApp->GetTopWindow());
  if (frame == nullptr || !wxFileName::Mkdir(from_utf8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return 1;
  if (!set.empty()) return take_set(frame, folder, set);
  const auto in_folder = [&](const char* name) { return folder + "/" + name; };

  frame->Raise();
  frame->SetFocus();
  pump_events(std::chrono::milliseconds(800));
  bool saved = save_screen_area(active_window_rect(frame->GetScreenRect()), in_folder("frame.png"));

  // The status bar's one field, showing a highlighted item's help text.
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ID_MENU_QUIT);
  frame->ProcessWindowEvent(highlight);
  pump_events(std::chrono::milliseconds(300));
  saved = save_screen_area(active_window_rect(frame->GetScreenRect()), in_folder("frame-status.png")) && saved;

  {
    CiDet dialog(frame, wxID_ANY);
    dialog.SetTitle(key_dialog_title({"letter.txt_c3"}));
    dialog.Show();
    dialog.Raise();
    pump_events(std::chrono::milliseconds(1000));
    saved = save_screen_area(active_window_rect(dialog.GetScreenRect()), in_folder("key-dialog-decipher.png")) && saved;
    dialog.Hide();
  }
  // The enciphering form, with its repeat row.
  CiDet dialog(frame, wxID_ANY, true);
  dialog.SetTitle(key_dialog_title({"letter.txt"}));
  dialog.Show();
  dialog.Raise();
  pump_events(std::chrono::milliseconds(1000));
  saved = save_screen_area(active_window_rect(dialog.GetScreenRect()), in_folder("key-dialog.png")) && saved;
  saved = save_screen_area(wxDisplay().GetGeometry(), in_folder("screen.png")) && saved;
  dialog.Hide();

  {
    LongWork work(frame, translated("enciphering"), "big.bin");
    work.progress()(long_work_threshold, 3 * long_work_threshold);
    pump_events(std::chrono::milliseconds(1000));
    saved = save_screen_area(wxDisplay().GetGeometry(), in_folder("progress.png")) && saved;
    saved = save_screen_area(active_window_rect(wxDisplay().GetGeometry()), in_folder("progress-dialog.png")) && saved;
  }

  // A file dropped on the frame: the question, the key (typed into both
  // fields) and the outcome box; then the check of its hash.
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "jumping-mites-pictures";
  std::filesystem::create_directories(work);
  const std::string letter = (work / "letter.txt").string();
  std::filesystem::remove(letter + "_c3");
  std::filesystem::remove(letter + ".sig");
  std::ofstream(letter) << "Dear mites,\nplease guard this letter well.\nYours, a reader who likes to jump.\n";
  saved = drop_and_shoot(frame, {letter},
                         {{in_folder("question.png"), WXK_RETURN},
                          {in_folder("key-dialog-drop.png"), WXK_RETURN, "jumping mites guard letters"},
                          {in_folder("outcome.png"), WXK_ESCAPE}}) &&
          saved;
  {
    const Outcome hashed = write_sigfile(letter, {}, Replace::allowed);
    saved = hashed.ok() && saved;
  }
  saved = drop_and_shoot(frame, {letter + ".sig"}, {{in_folder("check-ok.png"), WXK_ESCAPE}}) && saved;
  saved = shoot_results(frame, in_folder("results-list.png")) && saved;
  std::filesystem::remove_all(work);
  return saved ? 0 : 1;
}

}  // namespace mites::gui_test
