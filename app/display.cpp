/*
 * Decides whether a window can open. A Wayland session is taken as enough; otherwise DISPLAY must
 * be set and an X connection must open, or a looked-up reason is kept.
 */
#include "app/display.h"

#include <cstdlib>

#include <X11/Xlib.h>

#include "common/translate.h"

namespace mites {

namespace {

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

DisplayCheck::DisplayCheck() {
  // With WAYLAND_DISPLAY set, no X check is made and the reason stays empty.
  if (variable("WAYLAND_DISPLAY") != nullptr) return;
  const char* display = variable("DISPLAY");
  if (display == nullptr) {
    missing_reason_ = tr("there is no display to open a window on (DISPLAY is not set)");
    return;
  }
  connection_ = XOpenDisplay(nullptr);
  if (connection_ == nullptr) missing_reason_ = filled(tr("the display \"%s\" cannot be opened"), {display});
}

DisplayCheck::~DisplayCheck() {
  if (connection_ != nullptr) XCloseDisplay(connection_);
}

}  // namespace mites
