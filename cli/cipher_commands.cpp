#include <functional>
#include <string>

#include "cipher/file_cipher.h"
#include "cipher/removal.h"
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/key_input.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/secrets.h"
#include "hash/file_hash.h"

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

using Engine = std::function<Outcome(const std::string& path, const SecretBytes& key, const FileJob& job)>;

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

// engine, and then the seal of its output: FILE_c3.sig, the hash of the
// enciphered file, which decipher checks before it writes anything.
Engine sealing(Engine engine) {
  return [engine](const std::string& path, const SecretBytes& key, const FileJob& job) {
    Outcome enciphered = engine(path, key, job);
    if (!enciphered.ok()) return enciphered;
    return write_sigfile(encfile_output(path), {}, job.replace);
  };
}

// engine, after the input's seal (a ".sig" of ours beside it) has been checked.
Engine checking_seal(Engine engine) {
  return [engine](const std::string& path, const SecretBytes& key, const FileJob& job) {
    if (Outcome seal = check_seal(path, {}); !seal.ok()) return seal;
    return engine(path, key, job);
  };
}

// Whether the seal encipher --seal would write for path may be written,
// checked as the outputs are: one that exists is kept unless --force, and
// its name must fit. Says why not.
bool seal_may_be_written(const Options& options, const std::string& path) {
  const std::string seal = sigfile_name(encfile_output(path));
  if (Outcome name = check_output_name(seal); !name.ok()) {
    report_failure(path, name, seal);
    return false;
  }
  if (!options.force && path_exists(seal)) {
    say_output_exists(seal);
    return false;
  }
  return true;
}

// Checks every file, asks for the key only when some work can go on, and
// runs engine on the files side by side, reporting in the order given.
int run_all(const Options& options, std::vector<FileWork> all, bool failed, bool confirm, const Engine& engine,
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
  } else {
    lock_secret_memory(key->data(), key->size());
  }
  return key;
}

int run_encipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  std::vector<FileWork> all;
  bool refused = false;
  for (const std::string& path : options.files) {
    if (options.seal && !seal_may_be_written(options, path)) {
      refused = true;
    } else {
      all.push_back({path, encfile_output(path)});
    }
  }
  Engine engine = options.remove_source ? encipher_removing : encipher;
  if (options.seal) engine = sealing(engine);
  return run_all(options, all, refused, true, engine, "enciphering");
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
  Engine engine = options.remove_source ? decipher_removing : decipher;
  if (!options.ignore_seal) engine = checking_seal(engine);
  return run_all(options, all, false, false, engine, "deciphering");
}

}  // namespace mites::cli
