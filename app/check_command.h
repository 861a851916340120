// The check command: hashes a file again and compares the digest with the
// one its ".sig" file holds.
#pragma once

#include <string>

#include "app/toolkit_bridge.h"
#include "common/progress.h"

class wxWindow;

namespace mites {

// The file a chosen name stands for: the name without ".sig" when it ends
// so, else the name itself (whose ".sig" lies beside it).
std::string file_checked_for(const std::string& chosen);

// What checking a file found: the kind, and the box's severity and text.
struct CheckFinding {
  enum class Kind { unchanged, changed, not_checked, cancelled };
  Kind kind;
  Severity severity;
  std::string text;
};

// Checks path against its ".sig" file with the core, reporting progress to
// progress, and says what it found in the words of run_check's box.
CheckFinding check_file(const std::string& path, const ProgressFn& progress);

// Reads path's ".sig" file, hashes path (showing progress on parent for long
// work) and says in a "Message:" box whether path is unchanged since the
// ".sig" file was written (an information icon for "OK", a warning for
// "FAILED"). When the ".sig" file cannot be read or holds no digest, or path
// cannot be hashed, an error box says so with the file and the cause instead
// (the hash's own messages come first); a cancel through the progress dialog
// shows "cacelled by user".
void run_check(wxWindow* parent, const std::string& path);

}  // namespace mites
