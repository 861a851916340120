#include <cstdio>
#include <string>

#include "cipher/name_cipher.h"
#include "cli/commands.h"
#include "cli/terminal.h"

namespace mites::cli {

namespace {

using NameOperation = bool (*)(const std::string&, longnumber&, std::string*);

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
    std::string renamed;
    if (operation(path, number.number, &renamed)) {
      std::printf("%s -> %s\n", path.c_str(), renamed.c_str());
    } else {
      say(path + ": not renamed");
      status = exit_failed;
    }
  }
  return status;
}

}  // namespace

int run_hide(const Options& options) { return rename_all(options, encname, true); }

int run_unhide(const Options& options) { return rename_all(options, decname, false); }

}  // namespace mites::cli
