#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cipher/name_cipher.h"
#include "cli/commands.h"
#include "cli/terminal.h"

namespace mites::cli {

namespace {

using NameOperation = NameOutcome (*)(const std::string&, longnumber&);

// The bytes of the last part of path: what the file system limits.
std::size_t name_length(const std::string& path) { return std::filesystem::path(path).filename().native().size(); }

// Why a file was not renamed, as the clause after "mites: FILE: ".
std::string reason(const NameOutcome& outcome) {
  switch (outcome.failure) {
    case NameFailure::none: return "";
    case NameFailure::empty_key: return "the key is empty";
    case NameFailure::not_a_name: return "not a name that can be hidden (empty, \".\", \"..\" or a control character)";
    case NameFailure::wide_characters:
      return "the name has characters that do not fit one byte each (above U+00FF, or not UTF-8)";
    case NameFailure::trailing_dot:
      return "a name ending in a dot cannot be hidden: it would come back without the dot";
    case NameFailure::cannot_hide: return "this name cannot be hidden under this key";
    case NameFailure::hidden_name_too_long:
      return "its hidden name would have " + std::to_string(name_length(outcome.newpath)) +
             " bytes, longer than the file system allows (" + std::to_string(outcome.name_max) + ")";
    case NameFailure::not_hidden_name: return "not a hidden name";
    case NameFailure::wrong_key: return "this key did not hide this name";
    case NameFailure::exists: return outcome.newpath + " exists already";
    case NameFailure::rename_failed: return std::system_category().message(outcome.error);
    case NameFailure::other: return "not renamed";
  }
  return "not renamed";
}

int rename_all(const Options& options, NameOperation operation, bool confirm) {
  if (options.files.empty()) {
    say("no file given (see mites --help)");
    return exit_usage;
  }
  std::optional<SecretBytes> key = obtain_key(options, confirm);
  if (!key) return exit_failed;
  KeyNumber number(*key);
  int status = exit_ok;
  for (const std::string& path : options.files) {
    NameOutcome outcome = operation(path, number.number);
    if (outcome.ok()) {
      std::printf("%s -> %s\n", path.c_str(), outcome.newpath.c_str());
    } else {
      say(path + ": " + reason(outcome));
      status = exit_failed;
    }
  }
  return status;
}

}  // namespace

int run_hide(const Options& options) { return rename_all(options, hide_name, true); }

int run_unhide(const Options& options) { return rename_all(options, unhide_name, false); }

}  // namespace mites::cli
