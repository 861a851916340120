/*
 * Locates the key folder from XDG_DATA_HOME or HOME, creates it with each missing parent at mode
 * 0700, and lists the key ids that have public or private key files in it. Each public function
 * wraps a helper in guard_engine. Failures come back as Results that carry errno or the filesystem
 * error code, with a detail naming the path.
 */
#include "pubkey/key_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/files.h"
#include "common/outcome.h"
#include "common/suffixes.h"
#include "pubkey/key_files.h"

namespace mites {

namespace {

constexpr unsigned folder_mode = 0700;

// The variable's value when it is set to an absolute path; the XDG rules
// ignore a relative one.
std::optional<std::string> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  // A null value and a relative one such as "data" are both treated as unset, so the caller falls
  // back to the next variable.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// make_key_folder, unguarded.
Result<void> make_folders(const std::string& folder) {
  std::string path;
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Each pass takes the prefix up to the next slash. For "/x/keys" the prefixes are "/x" and
    // then "/x/keys"; on the second pass next is npos, which ends the loop.
    const std::size_t next = folder.find('/', at + 1);
    path = folder.substr(0, next);
    at = next;
    // Empty and root prefixes, and those ending in a slash (as from "//" or a trailing slash),
    // would only repeat a folder already handled.
    if (path.empty() || path == "/" || has_suffix(path, "/")) continue;
    // EEXIST is accepted for any existing entry, even a plain file, so the stat below is what
    // catches a path that is not a folder.
    if (mkdir(path.c_str(), folder_mode) != 0 && errno != EEXIST) {
      const int error = errno;
      return Failed(Outcome::failed(Failure::cannot_create_output, error), path + ": " + std::strerror(error));
    }
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return Failed(Failure::cannot_create_output, folder + ": not a folder");
  }
  return {};
}

// The key files in folder, as keys_in_folder tells them.
Result<std::vector<FolderKey>> read_key_folder(const std::string& folder) {
  std::error_code failure;
  if (!std::filesystem::exists(folder, failure)) return std::vector<FolderKey>{};
  // Keyed by id so that both extensions of one id merge into one entry and the list comes out
  // sorted.
  std::map<std::string, FolderKey> found;
  std::filesystem::directory_iterator entries(folder, failure);
  // increment(failure) ends the loop on a read error instead of throwing; the error is turned into
  // a Failed below.
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::string name = entries->path().filename().string();
    for (const std::string extension : {public_key_extension, private_key_extension}) {
      if (!has_suffix(name, extension)) continue;
      const std::string id = name.substr(0, name.size() - extension.size());
      if (!valid_key_id(id)) continue;
      FolderKey& key = found[id];
      key.id = id;
      (extension == public_key_extension ? key.has_public : key.has_private) = true;
    }
  }
  if (failure) return Failed(Outcome::failed(Failure::read_error, failure.value()), folder + ": " + failure.message());
  std::vector<FolderKey> keys;
  for (auto& [id, key] : found) keys.push_back(key);
  return keys;
}

}  // namespace

Result<std::string> key_folder() {
  return guard_engine([]() -> Result<std::string> {
    if (std::optional<std::string> data = absolute_variable("XDG_DATA_HOME")) return *data + "/mites/keys";
    if (std::optional<std::string> home = absolute_variable("HOME")) return *home + "/.local/share/mites/keys";
    return Failed(Failure::no_key_folder);
  });
}

Result<void> make_key_folder(const std::string& folder) {
  return guard_engine([&] { return make_folders(folder); });
}

std::string path_in(const std::string& folder, const std::string& name) {
  // With "." the name is returned bare, with no "./" prefix.
  if (folder == ".") return name;
  return has_suffix(folder, "/") ? folder + name : folder + "/" + name;
}

bool names_a_path(const std::string& value) {
  return value.find('/') != std::string::npos || has_suffix(value, public_key_extension) ||
         has_suffix(value, private_key_extension) || !valid_key_id(value) || path_exists(value);
}

Result<std::vector<FolderKey>> keys_in_folder(const std::string& folder) {
  return guard_engine([&] { return read_key_folder(folder); });
}

}  // namespace mites
