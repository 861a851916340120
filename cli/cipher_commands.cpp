#include <unistd.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/file_cipher.h"
#include "cipher/removal.h"
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/key_input.h"
#include "cli/pubkey_commands.h"
#include "cli/streams.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/key_quality.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "hash/file_hash.h"
#include "pubkey/signature.h"

namespace mites::cli {

namespace {

int check_files_given(const Options& options) {
  if (!options.files.empty()) return exit_ok;
  say(tr("no file given") + tr(" (see mites --help)"));
  return exit_usage;
}

using Engine = std::function<Outcome(const std::string& path, const SecretBytes& key, const OutputRules& job)>;

// How the files of a run write their outputs: -o PATH, standard output, or
// the names the operations give them.
OutputRules rules_for(const StreamPlan& streams, const ProgressFn& progress, Replace replace) {
  OutputRules rules{progress, replace};
  if (streams.output) rules.output = *streams.output;
  if (streams.to_standard_output) rules.stream = STDOUT_FILENO;
  return rules;
}

// The name an enciphering run writes for path, where its seal and signature go beside.
std::string enciphered_name(const std::string& path, const OutputRules& job) {
  return job.output.empty() ? encfile_output(path) : job.output;
}

Outcome encipher(const std::string& path, const SecretBytes& key, const OutputRules& job) {
  return encipher_file(path, key.data(), static_cast<std::int32_t>(key.size()), file_cipher_settings, job);
}

Outcome decipher(const std::string& path, const SecretBytes& key, const OutputRules& job) {
  return decipher_file(path, key.data(), static_cast<std::int32_t>(key.size()), file_cipher_settings, job);
}

Outcome encipher_removing(const std::string& path, const SecretBytes& key, const OutputRules& job) {
  return encipher_and_remove(path, key.data(), static_cast<std::int32_t>(key.size()), job);
}

// Works on exactly the file named and removes exactly that file.
Outcome decipher_removing(const std::string& path, const SecretBytes& key, const OutputRules& job) {
  return decipher_and_remove(path, key.data(), static_cast<std::int32_t>(key.size()), job);
}

// engine, and then the seal of its output: FILE_c3.sig, the hash of the
// enciphered file, which decipher checks before it writes anything.
Engine sealing(Engine engine) {
  return [engine](const std::string& path, const SecretBytes& key, const OutputRules& job) {
    Outcome enciphered = engine(path, key, job);
    if (!enciphered.ok()) return enciphered;
    return write_sigfile(enciphered_name(path, job), {}, job.replace);
  };
}

// engine, after the input's seal (a ".sig" of ours beside it) has been checked.
Engine checking_seal(Engine engine) {
  return [engine](const std::string& path, const SecretBytes& key, const OutputRules& job) {
    if (Outcome seal = check_seal(path, {}); !seal.ok()) return seal;
    return engine(path, key, job);
  };
}

// Whether an extra output encipher would write for path (its seal or its
// signature) may be written, checked as the outputs are: one that exists is
// kept unless --force, and its name must fit. Says why not.
bool extra_output_may_be_written(const Options& options, const std::string& path, const std::string& extra) {
  if (Outcome name = check_output_name(extra); !name.ok()) {
    report_failure(path, name, extra);
    return false;
  }
  if (!options.force && path_exists(extra)) {
    say_output_exists(extra);
    return false;
  }
  return true;
}

// Whether the signature FILE_c3.rsg beside path holds under key; says why
// not, and that nothing was deciphered.
bool signature_holds(const std::string& path, keyset& key, bool quiet) {
  const std::string signature = signature_file_name(path);
  ProgressLine progress(!quiet, filled(tr("checking the signature of %s"), {path}));
  const Result<std::string> text = read_signature_file(signature);
  const Result<SignatureVerdict> verdict =
      text ? verify_file(path, *text, key, progress.callback()) : Result<SignatureVerdict>(text);
  if (verdict.failure() == Failure::malformed_signature) {
    say(filled(tr("%s: %s is no signature; nothing deciphered"), {path, signature}));
  } else if (!text) {
    say(filled(tr("%s: no signature to check (%s: %s); nothing deciphered"), {path, signature, describe(text)}));
  } else if (!verdict) {
    report_failure(path, verdict.outcome(), "");
  } else if (*verdict == SignatureVerdict::bad) {
    say(filled(tr("%s: BAD signature; nothing deciphered"), {path}));
  }
  return verdict.ok() && *verdict == SignatureVerdict::good;
}

// What a command does after every file has been checked and before the key
// is asked for: it may load other keys and drop files from the work. False
// when nothing can go on.
using BeforeKey = std::function<bool(std::vector<PlannedFile>& work, bool& failed)>;

// Checks every file, asks for the key only when some work can go on, and
// runs engine on the files side by side, reporting in the order given.
int run_all(const Options& options, const StreamPlan& streams, std::vector<PlannedFile> all, bool failed, bool confirm,
            const Engine& engine, const Doing& doing, const BeforeKey& before_key = {}) {
  std::vector<PlannedFile> work = checked_work(all, options.force, options.remove_source, failed);
  if (!work.empty() && before_key && !before_key(work, failed)) return exit_failed;
  if (work.empty()) return exit_failed;
  std::optional<SecretBytes> key = obtain_key(options, confirm, streams.terminal);
  if (!key) return exit_failed;
  const Replace replace = options.force ? Replace::allowed : Replace::never;
  bool all_done = run_work(work, doing, options, [&](const PlannedFile& file, const ProgressFn& progress) {
    return engine(file.input, *key, rules_for(streams, progress, replace));
  });
  return failed || !all_done ? exit_failed : exit_ok;
}

// planned_file with the output's size as far as it is known before the work,
// for the checks of room on its file system.
std::optional<PlannedFile> planned(const std::string& path, const std::string& output, const StreamPlan& streams,
                                   SpooledInput& spool, bool enciphered_input) {
  std::optional<PlannedFile> file = planned_file(path, output, streams, spool, enciphered_input);
  if (!file) return std::nullopt;
  // a deciphered file is shorter than its enciphered one
  const std::uint64_t size = file_size_or_zero(file->input);
  file->expected_size = enciphered_input ? size : enciphered_length(size, half);
  return file;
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
    say(filled(tr("warning: this key is weak (about %d bits of guessing); the file format has no slow "
                  "key derivation, so choose a longer one"),
               {std::to_string(static_cast<int>(strength.bits))}));
  }
  return true;
}

}  // namespace

KeyNumber::KeyNumber(const SecretBytes& key) {
  number.frombytes(key.data(), static_cast<std::int32_t>(key.size()));
  number.countlen(true);
}

KeyNumber::~KeyNumber() { secure_wipe(number.buf, number.size); }

std::optional<SecretBytes> obtain_key(const Options& options, bool confirm, int terminal) {
  Result<SecretBytes> key = options.key_file                       ? read_key_file(*options.key_file)
                            : options.key_fd && !options.signing_key ? read_key_line(*options.key_fd, "key")
                            : terminal >= 0                          ? ask_key_on_terminal(terminal, confirm)
                                                                     : ask_key(confirm);
  if (!key) {
    say(describe(key));
    return std::nullopt;
  }
  if (confirm && !fit_for_new_output(*key)) return std::nullopt;
  return std::move(*key);
}

int run_encipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  StreamPlan streams;
  if (int status = plan_streams(options, {true, true}, streams); status != exit_ok) return status;
  SpooledInput spool;
  std::vector<PlannedFile> all;
  bool refused = false;
  for (const std::string& path : options.files) {
    const std::string output = streams.output.value_or(encfile_output(path));
    if ((options.seal && !extra_output_may_be_written(options, path, sigfile_name(output))) ||
        (options.signing_key && !extra_output_may_be_written(options, path, signature_file_name(output)))) {
      refused = true;
    } else if (std::optional<PlannedFile> file = planned(path, output, streams, spool, false)) {
      all.push_back(*file);
    } else {
      return exit_failed;
    }
  }
  Engine engine = options.remove_source ? encipher_removing : encipher;
  if (options.seal) engine = sealing(engine);
  if (!options.signing_key) return run_all(options, streams, all, refused, true, engine, enciphering_files);
  // The passphrase of the signing key comes from --key-fd or the terminal:
  // --key-file and standard input give the cipher's key.
  std::optional<keyset> signer;
  const BeforeKey load_signer = [&](std::vector<PlannedFile>&, bool&) {
    PassphraseSource source({std::nullopt, std::nullopt, options.key_fd});
    signer = private_key_or_say(*options.signing_key, source);
    return signer.has_value();
  };
  // Then each enciphered file is signed: FILE_c3.rsg. The key set is not
  // made for two threads at once, so one file signs at a time.
  std::mutex turn;
  const Engine signing = [&](const std::string& path, const SecretBytes& key, const OutputRules& job) {
    Outcome enciphered = engine(path, key, job);
    if (!enciphered.ok()) return enciphered;
    const std::string output = enciphered_name(path, job);
    std::lock_guard lock(turn);
    return sign_file(output, signature_file_name(output), *signer, OutputRules{{}, job.replace});
  };
  return run_all(options, streams, all, refused, true, signing, enciphering_files, load_signer);
}

int run_decipher(const Options& options) {
  if (int status = check_files_given(options); status != exit_ok) return status;
  StreamPlan streams;
  if (int status = plan_streams(options, {false, true}, streams); status != exit_ok) return status;
  SpooledInput spool;
  std::vector<PlannedFile> all;
  for (const std::string& path : options.files) {
    const bool named_output = streams.output || streams.to_standard_output;
    if (!has_suffix(path, enciphered_suffix) && !options.force && !named_output) {
      say(filled(tr("%s does not end in _c3; use --force to decipher it into %s"), {path, decfile_output(path)}));
      return exit_usage;
    }
    std::optional<PlannedFile> file = planned(path, decfile_output(path), streams, spool, true);
    if (!file) return exit_failed;
    all.push_back(*file);
  }
  Engine engine = options.remove_source ? decipher_removing : decipher;
  if (!options.ignore_seal) engine = checking_seal(engine);
  if (!options.signer_key) return run_all(options, streams, all, false, false, engine, deciphering_files);
  // Every signature is checked before the key is asked for: a file whose
  // signature does not hold is not deciphered at all.
  const BeforeKey check_signatures = [&](std::vector<PlannedFile>& work, bool& failed) {
    std::optional<keyset> signer = public_key_or_say(*options.signer_key);
    if (!signer) return false;
    std::vector<PlannedFile> signed_work;
    for (const PlannedFile& file : work) {
      if (signature_holds(file.input, *signer, options.quiet)) {
        signed_work.push_back(file);
      } else {
        failed = true;
      }
    }
    work = std::move(signed_work);
    return true;
  };
  return run_all(options, streams, all, false, false, engine, deciphering_files, check_signatures);
}

}  // namespace mites::cli
