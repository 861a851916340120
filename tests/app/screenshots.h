// Pictures of the main frame and the key dialog as the display shows them,
// for checking the layout by eye.
#pragma once

#include <string>

namespace mites::gui_test {

// Writes frame.png, frame-status.png, key-dialog.png (the enciphering form),
// key-dialog-decipher.png, screen.png, progress.png, progress-dialog.png and
// results-list.png (three files) into folder, and for a file dropped on the
// frame question.png, key-dialog-drop.png, outcome.png and check-ok.png; 0 on
// success. Under a window manager the pictures of windows include their
// title bars. The other sets are pictures for a setting of the display that
// the caller makes: "dark" writes key-dialog-dark.png (run under a dark
// theme), "de" frame-de.png (with LANGUAGE=de, from the catalogs of the
// build), "scaled" key-dialog-scaled.png (at GDK_SCALE=2).
int take_screenshots(const std::string& folder, const std::string& set = {});

}  // namespace mites::gui_test
