// The key folder: where a user's own key sets and the public keys of the
// people they write to live, so that a key is named by its id alone.
//
// It is $XDG_DATA_HOME/mites/keys, or ~/.local/share/mites/keys where that
// variable is unset or not an absolute path. The folders made for it are
// made 0700: the folder lists whom one writes to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "pubkey/keyset.h"

namespace mites {

// The key folder's path, from the environment; no_key_folder when neither
// XDG_DATA_HOME nor HOME gives one.
Result<std::string> key_folder();

// Makes folder and whatever folders above it are missing, each 0700; an
// existing folder is left as it is. cannot_create_output when it cannot be
// made, with the system's errno and a detail naming the folder that could
// not be made ("/x/keys: Permission denied", "/x/keys: not a folder").
Result<void> make_key_folder(const std::string& folder);

// folder/name, or name alone for the folder ".".
std::string path_in(const std::string& folder, const std::string& name);

// Whether value given for --to, --from or --key names a file rather than a
// key set of the folder: it holds a "/", ends in ".r_exp" or ".r_key", is
// no valid id, or a file of that name exists.
bool names_a_path(const std::string& value);

// The key files of one id in a folder.
struct FolderKey {
  std::string id;
  bool has_public = false;   // ID.r_exp
  bool has_private = false;  // ID.r_key
};

// The ids that have an ID.r_exp or ID.r_key in folder, sorted; only names
// that are valid ids count. Empty when the folder does not exist. read_error,
// with a detail naming the folder and the system's reason, when it exists
// but cannot be read.
Result<std::vector<FolderKey>> keys_in_folder(const std::string& folder);

}  // namespace mites
