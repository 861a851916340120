#include "cli/pubkey_commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/key_files.h"
#include "pubkey/key_generation.h"
#include "pubkey/signature.h"

namespace mites::cli {

namespace {

constexpr std::string_view hybrid_suffix = "_rsa";
constexpr std::string_view signature_suffix = ".rsg";

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A usage error for each option of the public-key commands that command
// does not take: silently ignored, a misplaced --to or --bits would hide a mistake.
bool foreign_options(const Options& options, const std::string& command, const std::vector<std::string_view>& allowed) {
  const std::pair<std::string_view, bool> given[] = {
      {"--to", options.recipient_key.has_value()}, {"--from", options.signer_key.has_value()},
      {"--key", options.private_key.has_value()},  {"--id", options.id.has_value()},
      {"--name", options.name.has_value()},        {"--bits", options.bits.has_value()},
      {"--remove", options.remove_source},
  };
  for (const auto& [flag, present] : given) {
    if (present && std::find(allowed.begin(), allowed.end(), flag) == allowed.end()) {
      say(std::string(flag) + " is not an option of " + command + " (see mites --help)");
      return true;
    }
  }
  return false;
}

// The usage checks every file command shares; exit_ok when the command may go on.
int check_usage(const Options& options, const std::string& command, const std::optional<std::string>& key_option,
                const char* key_flag, const std::vector<std::string_view>& allowed) {
  if (foreign_options(options, command, allowed)) return exit_usage;
  if (!key_option) {
    say(command + " needs " + key_flag + " (see mites --help)");
    return exit_usage;
  }
  if (options.files.empty()) {
    say("no file given (see mites --help)");
    return exit_usage;
  }
  return exit_ok;
}

Replace replace_rule(const Options& options) { return options.force ? Replace::allowed : Replace::never; }

// A name as the checking commands print it: with a backslash, a line feed or
// a carriage return escaped and a backslash in front of the line, so that no
// file name can pass for another result line.
std::string printable_name(const std::string& name) {
  std::string escaped;
  bool any = false;
  for (char c : name) {
    if (c == '\\' || c == '\n' || c == '\r') {
      escaped += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
      any = true;
    } else {
      escaped.push_back(c);
    }
  }
  return any ? "\\" + escaped : escaped;
}

// ---- key new, key show ---------------------------------------------------------

// The modulus size of --bits; none after a usage line.
std::optional<std::uint32_t> key_bits(const Options& options) {
  if (!options.bits) return default_key_bits;
  const std::string& text = *options.bits;
  const bool digits = !text.empty() && text.size() <= 6 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto bits = digits ? static_cast<std::uint32_t>(std::stoul(text)) : 0;
  if (!valid_key_bits(bits)) {
    say("--bits takes an even number from " + std::to_string(smallest_key_bits) + " to " +
        std::to_string(largest_key_bits));
    return std::nullopt;
  }
  return bits;
}

int key_new(const Options& options) {
  if (foreign_options(options, "key new", {"--id", "--name", "--bits"})) return exit_usage;
  if (options.files.size() != 1 || !options.id || !options.name) {
    say("key new takes --id ID --name NAME [--bits N] and no file (see mites --help)");
    return exit_usage;
  }
  if (!valid_key_id(*options.id)) {
    say("--id takes 1 to " + std::to_string(key_text_limit) +
        " letters, digits and . _ - + @, not starting with . or - (it names the key files)");
    return exit_usage;
  }
  if (!valid_key_name(*options.name)) {
    say("--name takes 1 to " + std::to_string(key_text_limit) + " bytes of UTF-8 text without control characters");
    return exit_usage;
  }
  std::optional<std::uint32_t> bits = key_bits(options);
  if (!bits) return exit_usage;

  const std::string private_path = *options.id + private_key_extension;
  const std::string public_path = *options.id + public_key_extension;
  bool in_the_way = false;
  for (const std::string& path : {private_path, public_path}) {
    if (!options.force && path_exists(path)) {
      say_output_exists(path);
      in_the_way = true;
    }
  }
  if (in_the_way) return exit_failed;

  std::optional<keyset> key = make_keyset(*options.id, *options.name, *bits);
  if (!key) {
    say("no key set made: the operating system gave no random bytes");
    return exit_failed;
  }
  if (Outcome written = write_private_key_file(private_path, *key, replace_rule(options)); !written.ok()) {
    report_failure(private_path, written, private_path);
    return exit_failed;
  }
  if (Outcome written = write_public_key_file(public_path, *key, replace_rule(options)); !written.ok()) {
    // A private key set without its public part is no use to anyone: nothing stays.
    remove_file(private_path);
    report_failure(public_path, written, public_path);
    return exit_failed;
  }
  std::printf("%s: public key set of %s (%s), %u bits\n%s: private key set; keep it to yourself\n",
              public_path.c_str(), key->id.c_str(), key->name.c_str(), static_cast<unsigned>(*bits),
              private_path.c_str());
  return exit_ok;
}

int key_show(const Options& options) {
  if (foreign_options(options, "key show", {})) return exit_usage;
  if (options.files.size() != 2) {
    say("key show takes one key file (see mites --help)");
    return exit_usage;
  }
  const std::string& path = options.files[1];
  std::string error;
  std::optional<LoadedKey> loaded = load_key_file(path, error);
  if (!loaded) {
    say(path + ": " + error);
    return exit_failed;
  }
  const int bits = loaded->key.n.highbit() + 1;
  std::printf("id: %s\nname: %s\nbits: %d\nholds: %s\n", loaded->key.id.c_str(), loaded->key.name.c_str(), bits,
              loaded->is_private ? "private key set" : "public key set");
  return exit_ok;
}

// ---- hybrid files -----------------------------------------------------------------

// Checks every file, reads the key only when some work can go on, and runs
// engine on each file in the order given.
template <typename LoadKey, typename Engine>
int run_files(const Options& options, const std::vector<FileWork>& all, const std::string& key_path, LoadKey load,
              Engine engine, const std::string& doing) {
  bool failed = false;
  std::vector<FileWork> work = checked_work(all, options.force, false, failed);
  if (work.empty()) return exit_failed;
  std::string error;
  std::optional<keyset> key = load(key_path, error);
  if (!key) {
    say(key_path + ": " + error);
    return exit_failed;
  }
  for (const FileWork& file : work) {
    ProgressLine progress(!options.quiet, doing + " " + file.input);
    forget_news();
    Outcome outcome = engine(file, *key, FileJob{progress.callback(), replace_rule(options)});
    if (!outcome.ok()) {
      report_failure(file.input, outcome, file.output);
      failed = true;
    }
  }
  return failed ? exit_failed : exit_ok;
}

// The name rsa-decipher writes: the name without "_rsa", or, for another
// name (only with --force), the name the library's own rule gives.
std::string hybrid_plain_name(const std::string& path) {
  if (ends_with(path, hybrid_suffix)) return path.substr(0, path.size() - hybrid_suffix.size());
  return rsadecfile_output(path);
}

}  // namespace

int run_key(const Options& options) {
  const std::string subcommand = options.files.empty() ? "" : options.files[0];
  if (subcommand == "new") return key_new(options);
  if (subcommand == "show") return key_show(options);
  say("key takes new or show (see mites --help)");
  return exit_usage;
}

int run_rsa_encipher(const Options& options) {
  if (int status = check_usage(options, "rsa-encipher", options.recipient_key, "--to ID.r_exp", {"--to"});
      status != exit_ok) {
    return status;
  }
  std::vector<FileWork> all;
  for (const std::string& path : options.files) all.push_back({path, rsaencfile_output(path)});
  return run_files(options, all, *options.recipient_key, load_public_key,
                   [](const FileWork& file, keyset& key, const FileJob& job) {
                     return rsa_encipher_file(file.input, file.output, key, rounds, mixcount, half, job);
                   },
                   "enciphering");
}

int run_rsa_decipher(const Options& options) {
  if (int status = check_usage(options, "rsa-decipher", options.private_key, "--key ID.r_key", {"--key"});
      status != exit_ok) {
    return status;
  }
  std::vector<FileWork> all;
  for (const std::string& path : options.files) {
    const std::string output = hybrid_plain_name(path);
    if (output.empty() || output.back() == '/') {
      say(path + ": no file name is left for the deciphered file");
      return exit_usage;
    }
    if (!ends_with(path, hybrid_suffix) && !options.force) {
      say(path + " does not end in _rsa; use --force to decipher it into " + output);
      return exit_usage;
    }
    all.push_back({path, output});
  }
  return run_files(options, all, *options.private_key, load_private_key,
                   [](const FileWork& file, keyset& key, const FileJob& job) {
                     return rsa_decipher_file(file.input, file.output, key, -rounds, mixcount, half, job);
                   },
                   "deciphering");
}

int run_sign(const Options& options) {
  if (int status = check_usage(options, "sign", options.private_key, "--key ID.r_key", {"--key"}); status != exit_ok) {
    return status;
  }
  std::vector<FileWork> all;
  for (const std::string& path : options.files) all.push_back({path, signature_file_name(path)});
  return run_files(options, all, *options.private_key, load_private_key,
                   [](const FileWork& file, keyset& key, const FileJob& job) {
                     return sign_file(file.input, file.output, key, job);
                   },
                   "signing");
}

int run_verify(const Options& options) {
  if (int status = check_usage(options, "verify", options.signer_key, "--from ID.r_exp", {"--from"});
      status != exit_ok) {
    return status;
  }
  for (const std::string& sig : options.files) {
    if (sig.size() <= signature_suffix.size() || !ends_with(sig, signature_suffix)) {
      say(sig + " does not end in .rsg");
      return exit_usage;
    }
  }
  std::string error;
  std::optional<keyset> key = load_public_key(*options.signer_key, error);
  if (!key) {
    say(*options.signer_key + ": " + error);
    return exit_failed;
  }
  bool failed = false;
  for (const std::string& sig : options.files) {
    const std::string path = sig.substr(0, sig.size() - signature_suffix.size());
    ProgressLine progress(!options.quiet, "hashing " + path);
    forget_news();
    const Verification result = verify_file(path, sig, *key, progress.callback());
    switch (result.verdict) {
      case SignatureVerdict::good:
        std::printf("%s: signature OK (%s, %s)\n", printable_name(path).c_str(), key->id.c_str(), key->name.c_str());
        continue;
      case SignatureVerdict::bad:
        std::printf("%s: BAD signature\n", printable_name(path).c_str());
        break;
      case SignatureVerdict::malformed_signature:
        say(sig + ": malformed signature file");
        break;
      case SignatureVerdict::unreadable_signature:
        report_failure(sig, result.cause, "");
        break;
      case SignatureVerdict::unreadable_file:
        report_failure(path, result.cause, "");
        break;
    }
    failed = true;
  }
  return failed ? exit_failed : exit_ok;
}

}  // namespace mites::cli
