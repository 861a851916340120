#include <string>
#include <string_view>

#include "cipher/file_cipher.h"
#include "cipher/removal.h"
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/key_input.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/key_quality.h"
#include "common/secrets.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int check_files_given(const Options& options) {
  if (!options.files.empty()) return exit_ok;
  say("no file given (see mites --help)");
  return exit_usage;
}

using Engine = Outcome (*)(const std::string& path, const SecretBytes& key, const FileJob& job);

Outcome encipher(const std::string& path, const SecretBytes& key, const FileJob& job) {
  return encipher_file(path, key.data(), static_cast<std::int32_t>(key.size()), rounds, mixcount, half, chained,
                       job);
}

Outcome decipher(const std::string& path, const SecretBytes& key, const FileJob& job) {
  return decipher_file(path, key.data(), static_cast<std::int32_t>(key.size()), rounds, mixcount, half, chained,
                       job);
}

Outcome encipher_removing(const std::string& path, const SecretBytes& key, const FileJob& job) {
  return encipher_and_remove(path, key.data(), static_cast<std::int32_t>(key.size()), job);
}

// Works on exactly the file named and removes exactly that file.
Outcome decipher_removing(const std::string& path, const SecretBytes& key, const FileJob& job) {
  return decipher_and_remove(path, key.data(), static_cast<std::int32_t>(key.size()), job);
}

// Checks every file, asks for the key only when some work can go on, and
// runs engine on the files side by side, reporting in the order given.
int run_all(const Options& options, std::vector<FileWork> all, bool failed, bool confirm, Engine engine,
            const std::string& doing) {
  std::vector<FileWork> work = checked_work(all, options.force, options.remove_source, failed);
  if (work.empty()) return exit_failed;
  std::optional<SecretBytes> key = obtain_key(options, confirm);
  if (!key) return exit_failed;
  const Replace replace = options.force ? Replace::allowed : Replace::never;
  bool all_done = run_work(work, doing, options, [&](const std::string& input, const ProgressFn& progress) {
    return engine(input, *key, FileJob{progress, replace});
  });
  return failed || !all_done ? exit_failed : exit_ok;
}

// A key for new output: never one that every copy of the program knows; a
// weak one is taken, with one warning line, as it is the user's to choose.
bool fit_for_new_output(const SecretBytes& key) {
  const std::string_view text(reinterpret_cast<const char*>(key.data()), key.size());
  if (is_built_in_key(text)) {
    say(tr(built_in_key_refusal));
    return false;
  }
  const KeyStrength strength = estimate_key_strength(text);
  if (strength.verdict == KeyVerdict::weak) {
    std::string warning = tr("warning: this key is weak (about %d bits of guessing); the file format has no slow "
                             "key derivation, so choose a longer one");
    if (const std::size_t at = warning.find("%d"); at != std::string::npos) {
      warning.replace(at, 2, std::to_string(static_cast<int>(strength.bits)));
    }
    say(warning);
  }
  return true;
}

}  // namespace

KeyNumber::KeyNumber(const SecretBytes& key) {
  number.frombytes(key.data(), static_cast<std::int32_t>(key.size()));
  number.countlen(true);
}

KeyNumber::~KeyNumber() { secure_wipe(number.buf, number.size); }

std::optional<SecretBytes> obtain_key(const Options& options, bool confirm) {
  std::string error;
  std::optional<SecretBytes> key =
      options.key_file ? read_key_file(*options.key_file, error) : ask_key(confirm, error);
  if (!key) {
    say(error);
    return key;
  }
  lock_secret_memory(key->data(), key->size());
  if (confirm && !fit_for_new_output(*key)) return std::nullopt;
  return key;
}

int run_encipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  std::vector<FileWork> all;
  for (const std::string& path : options.files) all.push_back({path, encfile_output(path)});
  return run_all(options, all, false, true, options.remove_source ? encipher_removing : encipher, "enciphering");
}

int run_decipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  std::vector<FileWork> all;
  for (const std::string& path : options.files) {
    if (!ends_with(path, "_c3") && !options.force) {
      say(path + " does not end in _c3; use --force to decipher it into " + decfile_output(path));
      return exit_usage;
    }
    all.push_back({path, decfile_output(path), true});
  }
  return run_all(options, all, false, false, options.remove_source ? decipher_removing : decipher, "deciphering");
}

}  // namespace mites::cli
