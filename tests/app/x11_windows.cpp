/*
 * Opens a fresh connection to the display named by DISPLAY, reads the direct children of its root
 * window and collects the WM_CLASS class of each child that has one, then closes the connection.
 */
#include "x11_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mites::gui_test {

std::set<std::string> top_window_classes() {
  std::set<std::string> classes;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return classes;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      XClassHint hint{};
      // Children without a class hint are skipped; for the rest, the class is copied into the set
      // before Xlib's two strings are freed.
      if (XGetClassHint(display, children[i], &hint) == 0) continue;
      classes.insert(hint.res_class);
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    XFree(children);
  }
  XCloseDisplay(display);
  return classes;
}

}  // namespace mites::gui_test
