#include "cli/pubkey_commands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/folders.h"
#include "cli/key_input.h"
#include "cli/streams.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/key_quality.h"
#include "common/result_line.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/key_files.h"
#include "pubkey/key_folder.h"
#include "pubkey/key_generation.h"
#include "pubkey/protected_key.h"
#include "pubkey/signature.h"

namespace mites::cli {

namespace {

// A usage error for each option of the public-key commands that command
// does not take: silently ignored, a misplaced --to or --bits would hide a mistake.
bool foreign_options(const Options& options, const std::string& command, const std::vector<std::string_view>& allowed) {
  const std::pair<std::string_view, bool> given[] = {
      {"--to", options.recipient_key.has_value()},   {"--from", options.signer_key.has_value()},
      {"--key", options.private_key.has_value()},    {"--id", options.id.has_value()},
      {"--name", options.name.has_value()},          {"--bits", options.bits.has_value()},
      {"--remove", options.remove_source},           {"--key-file", options.key_file.has_value()},
      {"--key-fd", options.key_fd.has_value()},      {"--new-key-file", options.new_key_file.has_value()},
      {"--no-passphrase", options.no_passphrase},    {"--out-dir", options.out_dir.has_value()},
      {"--sign", options.signing_key.has_value()},   {"--seal", options.seal},
      {"--ignore-seal", options.ignore_seal},        {"-o", options.output.has_value()},
      {"--status", options.status},
  };
  for (const auto& [flag, present] : given) {
    if (present && std::find(allowed.begin(), allowed.end(), flag) == allowed.end()) {
      say(filled(tr("%s is not an option of %s"), {flag, command}) + tr(" (see mites --help)"));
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
    say(filled(tr("%s needs %s"), {command, key_flag}) + tr(" (see mites --help)"));
    return exit_usage;
  }
  if (options.files.empty()) {
    say(tr("no file given") + tr(" (see mites --help)"));
    return exit_usage;
  }
  const bool streams = std::find(options.files.begin(), options.files.end(), standard_stream) != options.files.end() ||
                       options.output == standard_stream;
  if (streams) {
    say(filled(tr("%s takes files, not standard input or output"), {command}) + tr(" (see mites --help)"));
    return exit_usage;
  }
  if (options.output && options.files.size() != 1) {
    say(filled(tr("-o takes exactly one input, not %d"), {std::to_string(options.files.size())}) +
        tr(" (see mites --help)"));
    return exit_usage;
  }
  return exit_ok;
}

// The output of path: -o PATH where given, else the command's own name for it.
std::string output_for(const Options& options, const std::string& own) { return options.output.value_or(own); }

Replace replace_rule(const Options& options) { return options.force ? Replace::allowed : Replace::never; }

// ---- the key folder and passphrases ------------------------------------------------

// The value of result; none after saying "PREFIXcause".
template <typename T>
std::optional<T> value_or_say(Result<T> result, const std::string& prefix = "") {
  if (!result) {
    say(prefix + describe(result));
    return std::nullopt;
  }
  return std::move(*result);
}

// The key folder; none after saying why.
std::optional<std::string> folder_or_say() { return value_or_say(key_folder()); }

// The key folder, made when it is missing; none after saying why.
std::optional<std::string> made_folder_or_say() {
  std::optional<std::string> folder = folder_or_say();
  if (!folder) return std::nullopt;
  if (Result<void> made = make_key_folder(*folder); !made) {
    say(describe(made));
    return std::nullopt;
  }
  return folder;
}

// The file a --to, --from or --key value (or a key command's argument)
// names: the value itself when it names a path, else ID + extension in the
// key folder. None after saying why the folder is unknown.
std::optional<std::string> key_path(const std::string& value, const char* extension) {
  if (names_a_path(value)) return value;
  std::optional<std::string> folder = folder_or_say();
  if (!folder) return std::nullopt;
  return path_in(*folder, value + extension);
}

PassphraseSource passphrases(const Options& options) {
  return PassphraseSource({options.key_file, options.new_key_file, options.key_fd});
}

// The private key file at path, refused (after a line) when others can read it or it is damaged.
std::optional<PrivateKeyFile> private_file_or_say(const std::string& path) {
  return value_or_say(read_private_key_file(path), path + ": ");
}

// The whole key set of a private key file, its passphrase asked for when it
// is protected; none after saying why.
std::optional<keyset> open_or_say(const PrivateKeyFile& file, const std::string& path, PassphraseSource& source) {
  SecretBytes passphrase;
  if (file.is_protected()) {
    Result<SecretBytes> given = source.current(path);
    if (!given) {
      say(describe(given));
      return std::nullopt;
    }
    passphrase = std::move(*given);
  }
  Result<keyset> key = open_private_key(file, passphrase);
  if (key.failure() == Failure::wrong_passphrase) {
    say(filled(tr("wrong passphrase for %s"), {path}));
    return std::nullopt;
  }
  return value_or_say(std::move(key), path + ": ");
}

// Writes key to path, under passphrase when there is one, else unprotected;
// false after saying why.
bool write_private_or_say(const std::string& path, const keyset& key, const SecretBytes* passphrase,
                          Replace replace) {
  const Result<void> written = passphrase ? write_protected_key_file(path, key, *passphrase, replace)
                                          : Result<void>(write_private_key_file(path, key, replace));
  if (written.ok()) return true;
  report_failure(path, written.failed(), path);
  return false;
}

// ---- key new, key show, key list, key import ---------------------------------------------

// The modulus size of --bits; none after a usage line.
std::optional<std::uint32_t> key_bits(const Options& options) {
  if (!options.bits) return default_key_bits;
  const std::string& text = *options.bits;
  const bool digits = !text.empty() && text.size() <= 6 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto bits = digits ? static_cast<std::uint32_t>(std::stoul(text)) : 0;
  if (!valid_key_bits(bits)) {
    say(filled(tr("--bits takes an even number from %d to %d"),
               {std::to_string(smallest_key_bits), std::to_string(largest_key_bits)}));
    return std::nullopt;
  }
  return bits;
}

// The progress line of key new on a terminal, once the work has taken a
// second: "mites: making a BITS-bit key: N candidates tested, S s", drawn
// over itself and cleared when the line goes.
class KeyMakingLine {
 public:
  KeyMakingLine(bool wanted, std::uint32_t bits)
      : enabled_(wanted && isatty(STDERR_FILENO)), bits_(bits), start_(std::chrono::steady_clock::now()) {}
  ~KeyMakingLine() {
    if (drawn_) clear_progress();
  }
  KeyMakingLine(const KeyMakingLine&) = delete;
  KeyMakingLine& operator=(const KeyMakingLine&) = delete;

  KeyProgressFn callback() {
    if (!enabled_) return {};
    return [this](std::uint64_t tested) { draw(tested); };
  }

 private:
  void draw(std::uint64_t tested) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    if (seconds < 1) return;
    std::string line = filled(tr("making a %d-bit key: %d candidates tested, %d s"),
                              {std::to_string(bits_), std::to_string(tested), std::to_string(seconds)});
    if (drawn_ && line == shown_) return;
    draw_progress_line(line);
    drawn_ = true;
    shown_ = std::move(line);
  }

  bool enabled_;
  bool drawn_ = false;
  std::string shown_;
  std::uint32_t bits_;
  std::chrono::steady_clock::time_point start_;
};

// The usage checks of key new; exit_ok when it may go on.
int check_key_new_usage(const Options& options) {
  if (foreign_options(options, "key new",
                      {"--id", "--name", "--bits", "--out-dir", "--no-passphrase", "--key-file", "--key-fd"})) {
    return exit_usage;
  }
  if (options.files.size() != 1 || !options.id || !options.name) {
    say(tr("key new takes --id ID --name NAME [--bits N] and no file") + tr(" (see mites --help)"));
    return exit_usage;
  }
  if (options.no_passphrase && (options.key_file || options.key_fd)) {
    say(tr("--no-passphrase takes no passphrase: leave out --key-file and --key-fd") +
        tr(" (see mites --help)"));
    return exit_usage;
  }
  if (!valid_key_id(*options.id)) {
    say(filled(tr("--id takes 1 to %d letters, digits and . _ - + @, not starting with . or - "
                  "(it names the key files)"),
               {std::to_string(key_text_limit)}));
    return exit_usage;
  }
  if (!valid_key_name(*options.name)) {
    say(filled(tr("--name takes 1 to %d bytes of UTF-8 text without control characters"),
               {std::to_string(key_text_limit)}));
    return exit_usage;
  }
  return exit_ok;
}

int key_new(const Options& options) {
  if (int status = check_key_new_usage(options); status != exit_ok) return status;
  std::optional<std::uint32_t> bits = key_bits(options);
  if (!bits) return exit_usage;
  std::optional<std::string> folder = options.out_dir ? options.out_dir : made_folder_or_say();
  if (!folder) return exit_failed;
  const std::string private_path = path_in(*folder, *options.id + private_key_extension);
  const std::string public_path = path_in(*folder, *options.id + public_key_extension);
  bool in_the_way = false;
  for (const std::string& path : {private_path, public_path}) {
    if (!options.force && path_exists(path)) {
      say_output_exists(path);
      in_the_way = true;
    }
  }
  if (in_the_way) return exit_failed;
  if (*bits < default_key_bits) {
    say(filled(tr("a key of %d bits is weak: use %d bits or more for real secrets"),
               {std::to_string(*bits), std::to_string(default_key_bits)}));
  }
  std::optional<SecretBytes> passphrase;
  if (!options.no_passphrase) {
    PassphraseSource source = passphrases(options);
    passphrase = value_or_say(source.fresh(private_path));
    if (!passphrase) return exit_failed;
  }

  std::optional<keyset> key;
  {
    KeyMakingLine line(!options.quiet, *bits);
    key = make_keyset(*options.id, *options.name, *bits, line.callback());
  }
  if (!key) {
    say(tr("no key set made: the operating system gave no random bytes"));
    return exit_failed;
  }
  if (!write_private_or_say(private_path, *key, passphrase ? &*passphrase : nullptr, replace_rule(options))) {
    return exit_failed;
  }
  if (Outcome written = write_public_key_file(public_path, *key, replace_rule(options)); !written.ok()) {
    // A private key set without its public part is no use to anyone: nothing stays.
    remove_file(private_path);
    report_failure(public_path, written, public_path);
    return exit_failed;
  }
  if (!passphrase) {
    say(filled(tr("%s is not protected by a passphrase: whoever can read it can use your key"), {private_path}));
  }
  const std::string made =
      filled(tr("%s: public key set of %s (%s), %d bits"), {public_path, key->id, key->name, std::to_string(*bits)})
          .append("\n")
          .append(filled(tr(passphrase ? marked("%s: private key set under your passphrase; keep it to yourself")
                                       : marked("%s: private key set; keep it to yourself")),
                         {private_path}))
          .append("\n");
  std::fputs(made.c_str(), stdout);
  return exit_ok;
}

// The key file key show means by value: a path, or the id's private key
// file in the key folder where there is one, else its public key file.
std::optional<std::string> shown_path(const std::string& value) {
  std::optional<std::string> private_path = key_path(value, private_key_extension);
  if (!private_path || *private_path == value || path_exists(*private_path)) return private_path;
  return key_path(value, public_key_extension);
}

int key_show(const Options& options) {
  if (foreign_options(options, "key show", {})) return exit_usage;
  if (options.files.size() != 2) {
    say(tr("key show takes one key file or id") + tr(" (see mites --help)"));
    return exit_usage;
  }
  std::optional<std::string> path = shown_path(options.files[1]);
  if (!path) return exit_failed;
  std::optional<KeyFileSummary> summary = value_or_say(summarize_key_file(*path), *path + ": ");
  if (!summary) return exit_failed;
  const int bits = summary->key.n.highbit() + 1;
  // The lines the window shows for a key file.
  std::string lines =
      filled(tr("id: %s\nname: %s\nbits: %d\n"), {summary->key.id, summary->key.name, std::to_string(bits)});
  lines.append(tr(summary->is_private ? marked("holds: private key set") : marked("holds: public key set")));
  lines.append("\n");
  if (summary->is_private) {
    lines.append(tr(summary->is_protected ? marked("passphrase: yes") : marked("passphrase: none"))).append("\n");
  }
  lines.append(filled(tr("fingerprint: %s"), {key_fingerprint(summary->key)})).append("\n");
  std::fputs(lines.c_str(), stdout);
  return exit_ok;
}

// One line of key list: "ID (NAME): BITS bits, what, fingerprint F".
std::string listed_line(const KeyFileSummary& summary) {
  keyset key = summary.key;
  std::string holds = tr("public key");
  if (summary.is_private) {
    holds = tr(summary.is_protected ? marked("private key set, protected") : marked("private key set, not protected"));
  }
  return filled(tr("%s (%s): %d bits, %s, fingerprint %s"),
                {key.id, key.name, std::to_string(key.n.highbit() + 1), holds, key_fingerprint(key)});
}

int key_list(const Options& options) {
  if (foreign_options(options, "key list", {})) return exit_usage;
  if (options.files.size() != 1) {
    say(tr("key list takes no file: it lists the key folder") + tr(" (see mites --help)"));
    return exit_usage;
  }
  std::optional<std::string> folder = folder_or_say();
  if (!folder) return exit_failed;
  std::optional<std::vector<FolderKey>> keys = value_or_say(keys_in_folder(*folder));
  if (!keys) return exit_failed;
  if (keys->empty()) say(filled(tr("no key sets in %s"), {*folder}));
  bool failed = false;
  for (const FolderKey& entry : *keys) {
    const std::string path =
        path_in(*folder, entry.id + (entry.has_private ? private_key_extension : public_key_extension));
    std::optional<KeyFileSummary> summary = value_or_say(summarize_key_file(path), path + ": ");
    if (summary) {
      print_line(listed_line(*summary));
    } else {
      failed = true;
    }
  }
  return failed ? exit_failed : exit_ok;
}

// Whether the key folder's file at path holds key's public part (an
// unreadable or damaged file does not).
bool holds_the_same_key(const std::string& path, const keyset& key) {
  Result<KeyFileSummary> there = summarize_key_file(path);
  return there && public_key_text(there->key) == public_key_text(key);
}

int key_import(const Options& options) {
  if (foreign_options(options, "key import", {})) return exit_usage;
  if (options.files.size() != 2) {
    say(tr("key import takes one public key file") + tr(" (see mites --help)"));
    return exit_usage;
  }
  const std::string& source = options.files[1];
  std::optional<keyset> key = value_or_say(load_public_key(source), source + ": ");
  if (!key) return exit_failed;
  std::optional<std::string> folder = made_folder_or_say();
  if (!folder) return exit_failed;
  const std::string target = path_in(*folder, key->id + public_key_extension);
  const std::string own = path_in(*folder, key->id + private_key_extension);
  for (const std::string& path : {target, own}) {
    if (!path_exists(path)) continue;
    if (!holds_the_same_key(path, *key)) {
      say(filled(tr("%s holds another key with the id %s; nothing imported"), {path, key->id}));
      return exit_failed;
    }
  }
  const std::string fingerprint = key_fingerprint(*key);
  if (path_exists(target)) {
    print_line(filled(tr("%s: the same key is there already (%s, fingerprint %s)"), {target, key->name, fingerprint}));
    return exit_ok;
  }
  if (Outcome written = write_public_key_file(target, *key, Replace::never); !written.ok()) {
    report_failure(target, written, target);
    return exit_failed;
  }
  print_line(filled(tr("%s: public key of %s (%s), fingerprint %s"), {target, key->id, key->name, fingerprint}));
  return exit_ok;
}

// ---- key passwd, key protect, key unprotect --------------------------------------------

enum class Protection { passwd, protect, unprotect };

// Gives the private key file named on the command line a new passphrase, a
// first one, or none. The new file is made whole in memory and takes the old
// one's place atomically, 0600.
int change_protection(const Options& options, const std::string& command, Protection change) {
  const std::vector<std::string_view> allowed = change == Protection::passwd
                                                    ? std::vector<std::string_view>{"--key-file", "--new-key-file",
                                                                                    "--key-fd"}
                                                    : std::vector<std::string_view>{"--key-file", "--key-fd"};
  if (foreign_options(options, command, allowed)) return exit_usage;
  if (options.files.size() != 2) {
    say(filled(tr("%s takes one private key file or id"), {command}) + tr(" (see mites --help)"));
    return exit_usage;
  }
  std::optional<std::string> path = key_path(options.files[1], private_key_extension);
  if (!path) return exit_failed;
  std::optional<PrivateKeyFile> file = private_file_or_say(*path);
  if (!file) return exit_failed;
  if (change == Protection::protect && file->is_protected()) {
    say(filled(tr("%s has a passphrase already; key passwd changes it"), {*path}));
    return exit_failed;
  }
  if (change != Protection::protect && !file->is_protected()) {
    say(filled(tr("%s has no passphrase; key protect gives it one"), {*path}));
    return exit_failed;
  }
  PassphraseSource source = passphrases(options);
  std::optional<keyset> key = open_or_say(*file, *path, source);
  if (!key) return exit_failed;
  std::optional<SecretBytes> passphrase;
  if (change != Protection::unprotect) {
    passphrase = value_or_say(source.fresh(*path));
    if (!passphrase) return exit_failed;
  }
  if (!write_private_or_say(*path, *key, passphrase ? &*passphrase : nullptr, Replace::allowed)) return exit_failed;
  const char* done = change == Protection::passwd    ? marked("passphrase changed")
                     : change == Protection::protect ? marked("private key set now under your passphrase")
                                                     : marked("private key set without a passphrase now; keep it to "
                                                              "yourself");
  std::printf("%s: %s\n", path->c_str(), tr(done).c_str());
  return exit_ok;
}

// ---- hybrid files -----------------------------------------------------------------

// Checks every file, reads the key only when some work can go on (load says
// why it cannot), and runs engine on the files side by side (-j), reporting
// in the order given, as every file command does.
template <typename LoadKey, typename Engine>
int run_files(const Options& options, const std::vector<PlannedFile>& all, const std::string& key_path, LoadKey load,
              Engine engine, const Doing& doing) {
  bool failed = false;
  std::vector<PlannedFile> work = checked_work(all, options.force, options.remove_source, failed);
  if (work.empty()) return exit_failed;
  std::optional<keyset> key = load(key_path);
  if (!key) return exit_failed;
  const Replace replace = replace_rule(options);
  const bool all_done = run_work(work, doing, options, [&](const PlannedFile& file, const ProgressFn& progress) {
    // A key set is not made for two threads at once: each file works on its own copy.
    keyset own = *key;
    return engine(file, own, OutputRules{progress, replace});
  });
  return failed || !all_done ? exit_failed : exit_ok;
}

// The name rsa-decipher writes: the name without "_rsa", or, for another
// name (only with --force), the name the library's own rule gives.
std::string hybrid_plain_name(const std::string& path) {
  if (has_suffix(path, hybrid_suffix)) return path.substr(0, path.size() - hybrid_suffix.size());
  return rsadecfile_output(path);
}

// The whole key set of a --key value, its passphrase asked for once when it
// is protected; none after saying why.
std::optional<keyset> private_key_or_say(const Options& options, const std::string& value) {
  PassphraseSource source = passphrases(options);
  return private_key_or_say(value, source);
}

}  // namespace

std::optional<keyset> public_key_or_say(const std::string& value) {
  std::optional<std::string> path = key_path(value, public_key_extension);
  if (!path) return std::nullopt;
  return value_or_say(load_public_key(*path), *path + ": ");
}

std::optional<keyset> private_key_or_say(const std::string& value, PassphraseSource& source) {
  std::optional<std::string> path = key_path(value, private_key_extension);
  if (!path) return std::nullopt;
  std::optional<PrivateKeyFile> file = private_file_or_say(*path);
  if (!file) return std::nullopt;
  return open_or_say(*file, *path, source);
}

namespace {

// key generate: a new key from the operating system's generator, printed
// once for the user to copy or keep in a key file; never stored.
int key_generate(const Options& options) {
  if (foreign_options(options, "key generate", {})) return exit_usage;
  if (options.files.size() > 1) {
    say(tr("key generate takes no file") + tr(" (see mites --help)"));
    return exit_usage;
  }
  const SecretBytes key = generate_key();
  if (key.empty()) {
    say(tr("no key could be generated: the operating system gave no random bytes"));
    return exit_failed;
  }
  std::fwrite(key.data(), 1, key.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? exit_ok : exit_failed;
}

}  // namespace

int run_key(const Options& options) {
  const std::string subcommand = options.files.empty() ? "" : options.files[0];
  if (subcommand == "generate") return key_generate(options);
  if (subcommand == "new") return key_new(options);
  if (subcommand == "show") return key_show(options);
  if (subcommand == "list") return key_list(options);
  if (subcommand == "import") return key_import(options);
  if (subcommand == "passwd") return change_protection(options, "key passwd", Protection::passwd);
  if (subcommand == "protect") return change_protection(options, "key protect", Protection::protect);
  if (subcommand == "unprotect") return change_protection(options, "key unprotect", Protection::unprotect);
  say(tr("key takes new, generate, show, list, import, passwd, protect or unprotect") + tr(" (see mites --help)"));
  return exit_usage;
}

int run_rsa_encipher(const Options& options) {
  if (int status = check_usage(options, "rsa-encipher", options.recipient_key, "--to ID.r_exp",
                               {"--to", "--remove", "--sign", "--key-file", "--key-fd", "-o"});
      status != exit_ok) {
    return status;
  }
  if ((options.key_file || options.key_fd) && !options.signing_key) {
    say(tr("--key-file and --key-fd give the passphrase of --sign") + tr(" (see mites --help)"));
    return exit_usage;
  }
  std::vector<PlannedFile> all;
  bool refused = false;
  for (const std::string& path : options.files) {
    const std::string output = output_for(options, rsaencfile_output(path));
    const std::string signature = signature_file_name(output);
    if (options.signing_key && !options.force && path_exists(signature)) {
      say_output_exists(signature);
      refused = true;
    } else {
      all.push_back({path, output});
    }
  }
  // With --sign the signing key is opened (its passphrase asked for) once,
  // before any file is touched.
  std::optional<keyset> signer;
  if (options.signing_key) {
    signer = private_key_or_say(options, *options.signing_key);
    if (!signer) return exit_failed;
  }
  const bool removing = options.remove_source;
  const int status = run_files(options, all, *options.recipient_key, public_key_or_say,
                   [&](const PlannedFile& file, keyset& key, const OutputRules& job) {
                     const Outcome enciphered =
                         removing ? rsa_encipher_and_remove(file.input, file.output, key, file_cipher_settings, job)
                                  : rsa_encipher_file(file.input, file.output, key, file_cipher_settings, job);
                     if (!enciphered.ok() || !signer) return enciphered;
                     keyset signing = *signer;  // each file signs with its own copy, as above
                     return sign_file(file.output, signature_file_name(file.output), signing,
                                      OutputRules{{}, job.replace});
                   },
                   enciphering_files);
  return refused ? exit_failed : status;
}

int run_rsa_decipher(const Options& options) {
  if (int status = check_usage(options, "rsa-decipher", options.private_key, "--key ID.r_key",
                               {"--key", "--key-file", "--key-fd", "-o"});
      status != exit_ok) {
    return status;
  }
  std::vector<PlannedFile> all;
  for (const std::string& path : options.files) {
    const std::string output = output_for(options, hybrid_plain_name(path));
    if (output.empty() || output.back() == '/') {
      say(filled(tr("%s: no file name is left for the deciphered file"), {path}));
      return exit_usage;
    }
    if (!has_suffix(path, hybrid_suffix) && !options.force && !options.output) {
      say(filled(tr("%s does not end in _rsa; use --force to decipher it into %s"), {path, output}));
      return exit_usage;
    }
    all.push_back({path, output});
  }
  return run_files(options, all, *options.private_key,
                   [&](const std::string& value) { return private_key_or_say(options, value); },
                   [](const PlannedFile& file, keyset& key, const OutputRules& job) {
                     return rsa_decipher_file(file.input, file.output, key, file_cipher_settings, job);
                   },
                   deciphering_files);
}

int run_sign(const Options& options) {
  if (int status = check_usage(options, "sign", options.private_key, "--key ID.r_key",
                               {"--key", "--key-file", "--key-fd", "-o"});
      status != exit_ok) {
    return status;
  }
  std::vector<PlannedFile> all;
  for (const std::string& path : options.files) all.push_back({path, output_for(options, signature_file_name(path))});
  return run_files(options, all, *options.private_key,
                   [&](const std::string& value) { return private_key_or_say(options, value); },
                   [](const PlannedFile& file, keyset& key, const OutputRules& job) {
                     return sign_file(file.input, file.output, key, job);
                   },
                   signing_files);
}

int run_verify(const Options& options) {
  if (int status = check_usage(options, "verify", options.signer_key, "--from ID.r_exp", {"--from"});
      status != exit_ok) {
    return status;
  }
  for (const std::string& sig : options.files) {
    if (sig.size() <= signature_suffix.size() || !has_suffix(sig, signature_suffix)) {
      say(filled(tr("%s does not end in .rsg"), {sig}));
      return exit_usage;
    }
  }
  std::optional<keyset> key = public_key_or_say(*options.signer_key);
  if (!key) return exit_failed;
  bool failed = false;
  for (const std::string& sig : options.files) {
    const std::string path = sig.substr(0, sig.size() - signature_suffix.size());
    ProgressLine progress(!options.quiet, progress_label(hashing_files, path));
    forget_news();
    const Result<std::string> text = read_signature_file(sig);
    const Result<SignatureVerdict> verdict =
        text ? verify_file(path, *text, *key, progress.callback()) : Result<SignatureVerdict>(text);
    // The result lines, like check's, are read by scripts: their words stay in English.
    if (verdict.ok() && *verdict == SignatureVerdict::good) {
      std::printf("%s: signature OK (%s, %s)\n", escaped_name(path).c_str(), key->id.c_str(), key->name.c_str());
      count_file_done();
      continue;
    }
    if (verdict.ok()) {
      std::printf("%s: BAD signature\n", escaped_name(path).c_str());
    } else if (verdict.failure() == Failure::malformed_signature) {
      say(sig + ": " + describe(verdict));
    } else {
      report_failure(text ? path : sig, verdict.outcome(), "");
    }
    failed = true;
  }
  return failed ? exit_failed : exit_ok;
}

}  // namespace mites::cli
