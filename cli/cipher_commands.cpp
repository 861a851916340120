#include <string>

#include "cipher/file_cipher.h"
#include "cipher/removal.h"
#include "cli/commands.h"
#include "cli/key_input.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Refuses an output that exists already, unless --force was given.
bool may_write(const std::string& output, const Options& options) {
  if (options.force || !path_exists(output)) return true;
  say(output + " exists already; use --force to replace it");
  return false;
}

int check_files_given(const Options& options) {
  if (!options.files.empty()) return exit_ok;
  say("no file given (see mites --help)");
  return exit_usage;
}

}  // namespace

KeyNumber::KeyNumber(const SecretBytes& key) {
  number.frombytes(key.data(), static_cast<std::int32_t>(key.size()));
  number.countlen(true);
}

KeyNumber::~KeyNumber() { secure_wipe(number.buf, number.size); }

std::optional<SecretBytes> obtain_key(const Options& options, bool confirm) {
  if (options.key_file) {
    std::optional<SecretBytes> key = read_key_file(*options.key_file);
    if (!key) say("cannot read the key file " + *options.key_file);
    return key;
  }
  std::string error;
  std::optional<SecretBytes> key = ask_key(confirm, error);
  if (!key) say(error);
  return key;
}

int run_encipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  std::optional<SecretBytes> key = obtain_key(options, true);
  if (!key) return exit_failed;
  KeyNumber number(*key);
  int status = exit_ok;
  for (const std::string& path : options.files) {
    if (path.size() > encfile_max_path) {
      say(path + ": the path is longer than 196 bytes; use a shorter (relative) path");
      status = exit_failed;
      continue;
    }
    if (!may_write(encfile_output(path), options)) {
      status = exit_failed;
      continue;
    }
    ProgressLine progress(!options.quiet, "enciphering " + path);
    bool done = options.remove_source
                    ? encfiledel(path, number.number)
                    : encfile(path, key->data(), static_cast<std::int32_t>(key->size()), rounds, mixcount, half,
                              chained, progress.callback());
    if (!done) {
      say(path + ": " + tr("error enciphering"));
      status = exit_failed;
    }
  }
  return status;
}

int run_decipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  for (const std::string& path : options.files) {
    if (!ends_with(path, "_c3") && !options.force) {
      say(path + " does not end in _c3; use --force to decipher it into " + decfile_output(path));
      return exit_usage;
    }
  }
  std::optional<SecretBytes> key = obtain_key(options, false);
  if (!key) return exit_failed;
  KeyNumber number(*key);
  int status = exit_ok;
  for (const std::string& path : options.files) {
    if (!may_write(decfile_output(path), options)) {
      status = exit_failed;
      continue;
    }
    ProgressLine progress(!options.quiet, "deciphering " + path);
    std::string plain = decfile_output(path);
    bool done = options.remove_source
                    ? decfiledel(plain, number.number)
                    : decfile(path, key->data(), static_cast<std::int32_t>(key->size()), rounds, mixcount, half,
                              chained, progress.callback());
    if (!done) {
      say(path + ": " + tr("error deciphering"));
      status = exit_failed;
    }
  }
  return status;
}

}  // namespace mites::cli
