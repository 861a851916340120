// The files under a folder, as the tool's -r and the window's dropped
// folders take them: every regular file once, in a stable order, without
// following a symbolic link; what is passed over is listed with the reason.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/suffixes.h"

namespace mites {

struct PassedOver {
  enum class Why { symbolic_link, not_regular_file, unreadable_folder };
  std::string path;
  Why why;
  int error = 0;  // errno for unreadable_folder
};

struct FolderFiles {
  std::vector<std::string> files;       // depth first, names in byte order at every level
  std::vector<PassedOver> passed_over;  // in the order met
};

// Which files under a folder an operation takes, by name: those ending in
// suffix (the files it reads: "_c3" for deciphering), or, with takes_suffix
// false, those that do not (its own outputs are left out, so that a second
// run does not encipher the enciphered copies). The tool's -r and the
// window's folders choose with the same values.
struct FolderChoice {
  std::string_view suffix;
  bool takes_suffix;

  bool operator()(std::string_view name) const { return has_suffix(name, suffix) == takes_suffix; }
};

inline constexpr FolderChoice enciphering_choice{enciphered_suffix, false};
inline constexpr FolderChoice deciphering_choice{enciphered_suffix, true};
inline constexpr FolderChoice hashing_choice{hash_suffix, false};
inline constexpr FolderChoice checking_choice{hash_suffix, true};
inline constexpr FolderChoice hybrid_enciphering_choice{hybrid_suffix, false};
inline constexpr FolderChoice hybrid_deciphering_choice{hybrid_suffix, true};
inline constexpr FolderChoice signing_choice{signature_suffix, false};
inline constexpr FolderChoice verifying_choice{signature_suffix, true};

// Walks the folder at root (a path naming a folder; a symbolic link to a
// folder is not followed) and keeps the regular files whose name (the last
// component) wanted says yes to; a file that wanted refuses is neither kept
// nor listed. Symbolic links (to anything), FIFOs, devices and sockets are
// listed as passed over; so is a folder that cannot be read, and the walk
// goes on with the rest. Paths are root joined with the names below it by
// "/", so a file's path names it from wherever root was named. Names are
// bytes: line ends and invalid UTF-8 pass unchanged. A folder met twice (a
// bind mount of its own parent) is walked once.
FolderFiles walk_folder(const std::string& root, const std::function<bool(std::string_view name)>& wanted);

// The clause for why a path was passed over: "a symbolic link is not
// followed", "not a regular file", or the system's reason.
std::string describe(const PassedOver& passed);

// Whether path names a folder itself (not through a symbolic link).
bool is_folder(const std::string& path);

}  // namespace mites
