/*
 * Lists every option of mites once, as data: each entry ties a name, an optional short form, a
 * value word and help text to the field of Options it sets. The parser walks this table in order
 * to recognise options, and options_help lays the same entries out as the help's Options section,
 * so both always name the same options.
 */
#include "cli/option_table.h"

#include "common/translate.h"

namespace mites::cli {

namespace {

using Sets = OptionSpec::Sets;

// A switch has no value word, so the parser takes no argument for it and only sets the bool field
// to true.
constexpr OptionSpec flag(std::string_view name, std::string_view short_name, bool Options::*field,
                          std::string_view help) {
  return {name, short_name, {}, help, Sets::flag, field, nullptr};
}

// An option whose value is kept as given in an optional string. missing is the text shown after
// the name when the command line ends before the value, as in "--key-file needs a file name".
constexpr OptionSpec text(std::string_view name, std::string_view value, std::optional<std::string> Options::*field,
                          std::string_view help, std::string_view missing = marked("needs a value")) {
  return {name, {}, value, help, Sets::text, nullptr, field, missing};
}

// The order matters twice: it is the order of the help text, and table_option tries entries in
// this order with the first match winning, so -j4 is read as --jobs 4 through its short-name
// prefix. Entries with a short form or another Sets kind are written out in full, because flag and
// text give a value option no short name.
const OptionSpec table[] = {
    text("--key-file", "PATH", &Options::key_file, marked("read the key from PATH (one trailing line end is dropped)"),
         marked("needs a file name")),
    text("--key-fd", "N", &Options::key_fd,
         marked("read the key as one line of file descriptor N; public-key\n"
         "commands and encipher --sign: the passphrase (key passwd: the\n"
         "current, then the new)")),
    {"--output", "-o", "PATH",
     marked("encipher, decipher, hash, rsa-encipher, rsa-decipher, sign: write\n"
     "the one input's output to PATH; - for standard output"),
     OptionSpec::Sets::text, nullptr, &Options::output},
    flag("--force", "-f", &Options::force, marked("replace outputs that exist already")),
    flag("--quiet", "-q", &Options::quiet, marked("show no progress; check: print only the files that failed")),
    flag("--status", "", &Options::status,
         marked("check: print nothing; the exit status says it all (0 every file\n"
         "matched, 1 any did not or could not be checked)")),
    flag("--recursive", "-r", &Options::recursive,
         marked("work on every file under the folders named (symbolic links are not\n"
         "followed); decipher takes the _c3 files, check the .sig files,\n"
         "rsa-decipher the _rsa files, verify the .rsg files; encipher, hash,\n"
         "rsa-encipher and sign every file but their own outputs")),
    {"--jobs", "-j", "N", marked("work on N files at a time (default: one a processor core)"),
     Sets::jobs, nullptr, nullptr, marked("needs a number of files to work on at a time")},
    flag("--remove", "", &Options::remove_source,
         marked("encipher/decipher: remove the source once the output is on disk\nand has been read back and proven")),
    flag("--seal", "", &Options::seal,
         marked("encipher: also write FILE_c3.sig, the hash of FILE_c3, which\n"
                "decipher checks before it writes anything")),
    flag("--ignore-seal", "", &Options::ignore_seal, marked("decipher: go on when FILE_c3 does not match its seal")),
    text("--sign", "ID", &Options::signing_key,
         marked("encipher: also write FILE_c3.rsg, the signature of FILE_c3\n"
         "under the private key ID.r_key (its passphrase from --key-fd\nor the terminal)")),
    text("--from", "ID", &Options::signer_key,
         marked("decipher: check FILE_c3.rsg with ID.r_exp first; a bad or\nmissing signature deciphers nothing;\n"
         "verify: the signer's public key")),
    text("--to", "ID", &Options::recipient_key, marked("rsa-encipher: the recipient's public key")),
    text("--key", "ID", &Options::private_key, marked("rsa-decipher, sign: the private key (never a cipher key)")),
    text("--id", "ID", &Options::id, marked("key new: the new key set's id")),
    text("--name", "NAME", &Options::name, marked("key new: the new key set's name")),
    text("--bits", "BITS", &Options::bits, marked("key new: the modulus size in bits (default 2048)")),
    text("--new-key-file", "PATH", &Options::new_key_file, marked("key passwd: read the new passphrase from PATH")),
    flag("--no-passphrase", "", &Options::no_passphrase, marked("key new: write the private key file unprotected")),
    text("--out-dir", "DIR", &Options::out_dir, marked("key new: write into DIR instead of the key folder")),
    {"--help", "-h", {}, marked("show this help"), Sets::help},
    {"--version", {}, {}, marked("show the version"), Sets::version},
};

// Every help text starts at this column, the head included; a head that reaches it gets a single
// space instead.
constexpr std::size_t help_column = 26;

}  // namespace

std::span<const OptionSpec> option_table() { return table; }

std::string options_help() {
  std::string text;
  for (const OptionSpec& option : table) {
    std::string head = "  ";
    // Four spaces stand in for a missing "-f, ", so long names line up whether or not they have a
    // short form.
    head += option.short_name.empty() ? "    " : std::string(option.short_name) + ", ";
    head += option.name;
    if (!option.value.empty()) head.append(" ").append(option.value);
    // For example, "  -f, --force" is 13 characters and gets 13 spaces to reach column 26.
    head.append(head.size() < help_column ? help_column - head.size() : 1, ' ');
    text += head;
    // The help is translated before it is split, so the translation's own line breaks shape the
    // layout. It is kept in a named string because help is only a view into it.
    const std::string translated_help = tr(option.help);
    std::string_view help = translated_help;
    // Each line but the last ends here, and the next is indented by help_column spaces so
    // continuation lines sit under the first. One-line help skips the loop.
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      text.append(help.substr(0, end)).append("\n").append(help_column, ' ');
    }
    text.append(help).append("\n");
  }
  return text;
}

}  // namespace mites::cli
