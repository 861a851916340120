// The display's top windows as the window manager sees them, read with Xlib
// in a source of its own: Xlib's macros (None, Status, Bool) would clash with
// the test framework's names.
#pragma once

#include <set>
#include <string>

namespace mites::gui_test {

// The WM_CLASS classes of the top windows on the display of DISPLAY; empty
// when it cannot be opened.
std::set<std::string> top_window_classes();

}  // namespace mites::gui_test
