// Pictures of the main frame and the key dialog as the display shows them,
// for checking the layout by eye.
#pragma once

#include <string>

namespace mites::gui_test {

// Writes frame.png, frame-status.png, key-dialog.png (the enciphering form),
// key-dialog-decipher.png, screen.png, progress.png and progress-dialog.png
// into folder, and for a file dropped on the frame question.png,
// key-dialog-drop.png, outcome.png and check-ok.png; 0 on success. Under a
// window manager the pictures of windows include their title bars.
int take_screenshots(const std::string& folder);

}  // namespace mites::gui_test
