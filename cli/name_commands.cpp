/*
 * Carries out hide and unhide: both ask for one key, turn it into a number once, and rename each
 * named file through the name operation given, printing "old -> new" or why that file failed.
 */
#include <cstdio>
#include <string>

#include "cipher/name_cipher.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

using NameOperation = Result<std::string> (*)(const std::string&, longnumber&);

int rename_all(const Options& options, NameOperation operation, bool confirm) {
  if (options.files.empty()) {
    say(tr("no file given") + tr(" (see mites --help)"));
    return exit_usage;
  }
  std::optional<SecretBytes> key = obtain_key(options, confirm);
  if (!key) return exit_failed;
  KeyNumber number(*key);
  int status = exit_ok;
  // A failing file does not stop the others; it only makes the exit status exit_failed.
  for (const std::string& path : options.files) {
    Result<std::string> newpath = operation(path, number.number);
    if (newpath) {
      std::printf("%s -> %s\n", path.c_str(), newpath->c_str());
    } else {
      say(path + ": " + describe(newpath));
      status = exit_failed;
    }
  }
  return status;
}

}  // namespace

int run_hide(const Options& options) { return rename_all(options, hide_name, true); }

int run_unhide(const Options& options) { return rename_all(options, unhide_name, false); }

}  // namespace mites::cli
