// The check command: hashes a file again and compares the digest with the
// one its ".sig" file holds.
#pragma once

#include <string>

class wxWindow;

namespace mites {

// The file a chosen name stands for: the name without ".sig" when it ends
// so, else the name itself (whose ".sig" lies beside it).
std::string file_checked_for(const std::string& chosen);

// Reads path's ".sig" file, hashes path (showing progress on parent for long
// work) and says in a "Message:" box whether path is unchanged since the
// ".sig" file was written (an information icon for "OK", a warning for
// "FAILED"). When the ".sig" file cannot be read or holds no digest, or path
// cannot be hashed, an error box says so with the file and the cause instead
// (the hash's own messages come first); a cancel through the progress dialog
// shows "cacelled by user".
void run_check(wxWindow* parent, const std::string& path);

}  // namespace mites
