#include "app/display.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace mites {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool x_display_opens() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

std::string missing_display_reason() {
  if (is_set("WAYLAND_DISPLAY")) return {};
  if (!is_set("DISPLAY")) return "there is no display to open a window on (DISPLAY is not set)";
  if (!x_display_opens()) {
    return std::string("the display \"") + std::getenv("DISPLAY") + "\" cannot be opened";
  }
  return {};
}

}  // namespace mites
