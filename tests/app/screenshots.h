// Pictures of the main frame and the key dialog as the display shows them,
// for checking the layout by eye.
#pragma once

#include <string>

namespace mites::gui_test {

// Writes frame.png, frame-status.png, key-dialog.png (the enciphering form),
// key-dialog-decipher.png, screen.png and progress.png into folder; 0 on success.
int take_screenshots(const std::string& folder);

}  // namespace mites::gui_test
