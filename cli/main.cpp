// `mites`: the command-line front end of Jumping Mites.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/folders.h"
#include "cli/interrupts.h"
#include "cli/option_table.h"
#include "cli/pubkey_commands.h"
#include "cli/terminal.h"
#include "common/key_quality.h"
#include "common/secrets.h"
#include "common/settings.h"
#include "common/translate.h"

namespace {

// The help text, with marks where usage() fills in the option table and the
// longest key the core takes.
const char* usage_template() {
  // TRANSLATORS: keep @OPTIONS@ and @LONGEST_KEY@: the options and the longest key length go there.
  return mites::marked("Usage: mites COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Commands:\n"
    "  encipher FILE...        write FILE_c3, the enciphered copy of FILE\n"
    "  decipher FILE_c3...     write FILE, the deciphered bytes of FILE_c3\n"
    "  hash FILE...            write FILE.sig, the hashing-mites digest of FILE\n"
    "  check FILE.sig...       hash FILE again and print FILE: OK or FILE: FAILED\n"
    "  hide FILE...            rename FILE to the hexadecimal text of its enciphered name\n"
    "  unhide HIDDEN...        rename a hidden file back to its name\n"
    "  key new --id ID --name NAME [--bits 2048] [--out-dir DIR] [--no-passphrase]\n"
    "                          make a key set in the key folder: ID.r_exp (public) and\n"
    "                          ID.r_key (private, 0600, under a passphrase asked twice)\n"
    "  key generate            print a new key from the system's generator (6 groups of 5\n"
    "                          characters, about 150 bits), to copy; it is stored nowhere\n"
    "  key show KEYFILE|ID     print id, name, size, what the file holds and its fingerprint\n"
    "  key list                print each key set of the key folder with its fingerprint\n"
    "  key import FILE.r_exp   copy someone's public key into the key folder\n"
    "  key passwd KEYFILE|ID   change the passphrase of a private key file\n"
    "  key protect KEYFILE|ID  give a private key file a passphrase\n"
    "  key unprotect KEYFILE|ID\n"
    "                          write a private key file without its passphrase\n"
    "  rsa-encipher --to ID FILE...\n"
    "                          write FILE_rsa, which only the holder of ID.r_key can decipher;\n"
    "                          --remove removes FILE once FILE_rsa is proven, --sign KEY also\n"
    "                          writes FILE_rsa.rsg\n"
    "  rsa-decipher --key ID FILE_rsa...\n"
    "                          write FILE, the deciphered bytes of FILE_rsa\n"
    "  sign --key ID FILE...   write FILE.rsg, the signature of FILE\n"
    "  verify --from ID FILE.rsg...\n"
    "                          check the signature of FILE; print FILE: signature OK or BAD\n"
    "\n"
    "Options:\n"
    "@OPTIONS@"
    "\n"
    "Without --key-file the key is asked for on the terminal (twice when\n"
    "enciphering) or read as one line from standard input. It is never taken\n"
    "from the command line. A key has 1 to @LONGEST_KEY@ bytes and no zero byte.\n"
    "\n"
    "The public-key commands ask the same way for the passphrase of a private\n"
    "key file (--key-file holds it). The key folder is $XDG_DATA_HOME/mites/keys\n"
    "(~/.local/share/mites/keys); --to, --from, --key and the key commands take\n"
    "an id of it, or a path: a value with a \"/\", ending in .r_exp or .r_key, or\n"
    "naming an existing file.\n"
    "\n"
    "check prints a name holding a backslash or a line end escaped (\\\\, \\n, \\r),\n"
    "on a line that starts with a backslash.\n"
    "\n"
    "Exit status: 0 success, 1 an operation failed, 2 usage error.\n");
}

// The help text with the options of the table and the longest key the core takes.
std::string usage() {
  // The template is translated first and the marks filled in after, so a translation must keep
  // @OPTIONS@ and @LONGEST_KEY@ as they are. fill replaces only the first copy of a mark, and a
  // mark the translation dropped is simply left out, with no error.
  std::string text = mites::tr(usage_template());
  const auto fill = [&text](std::string_view mark, const std::string& with) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), with);
  };
  fill("@OPTIONS@", mites::cli::options_help());
  // The number shown is mites::longest_key itself, not a copy written into the text.
  fill("@LONGEST_KEY@", std::to_string(mites::longest_key));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mites::cli;
  // These are set up before the arguments are parsed, so the very first message, even a usage
  // error, is already translated.
  install_interrupt_handlers();
  mites::install_catalog_translator();
  install_terminal_news();
  // argv[0], the program's own name, is skipped, so arguments[0] is the first word typed.
  // parse_options takes that word as the command unless it starts with '-'.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  ParseResult parsed = parse_options(arguments);
  // A command line that cannot be parsed ends here with exit_usage (2), the parser's reason and a
  // pointer to the help.
  if (!parsed.options) {
    say(parsed.error + mites::tr(" (see mites --help)"));
    return exit_usage;
  }
  Options& options = *parsed.options;
  // --help and --version turn the command into help or version whatever word came before, so mites
  // encipher --help prints this text and runs nothing. With --help first, later words count only
  // as files.
  if (options.command == "help") {
    std::fputs(usage().c_str(), stdout);
    return exit_ok;
  }
  if (options.command == "version") {
    std::printf("mites %s\n", mites::settings::version);
    return exit_ok;
  }
  // The commands that read a key, a passphrase or a private key set hold it
  // for their whole run.
  const std::set<std::string> holding_secrets = {"encipher", "decipher",     "hide", "unhide",
                                                 "key",      "rsa-decipher", "sign"};
  // This lists every command that can run, each a function of the parsed options that returns the
  // exit status. help and version were answered above and are not listed.
  const std::map<std::string, int (*)(const Options&)> commands = {
      {"encipher", run_encipher},
      {"decipher", run_decipher},
      {"hash", run_hash},
      {"check", run_check},
      {"hide", run_hide},
      {"unhide", run_unhide},
      {"key", run_key},
      {"rsa-encipher", run_rsa_encipher},
      {"rsa-decipher", run_rsa_decipher},
      {"sign", run_sign},
      {"verify", run_verify},
  };
  auto command = commands.find(options.command);
  // For example, mites foo gives "unknown command foo" and exit_usage.
  if (command == commands.end()) {
    say(mites::tr("unknown command ") + options.command + mites::tr(" (see mites --help)"));
    return exit_usage;
  }
  int status = exit_ok;
  // With -r, the folders named stand for the files under them. A failure there leaves status other
  // than exit_ok and ends the run before the command, and so any key prompt, starts.
  const std::optional<FolderRun> folder_run = expand_folders(options, status);
  if (status != exit_ok) return status;
  // This is called only for the commands in holding_secrets, and before the command runs, so it
  // comes before any key or passphrase is read.
  if (holding_secrets.count(options.command) != 0) mites::keep_process_secret();
  // When folders were expanded but held no file, only the summary is printed and the command is
  // never called. The command therefore never reports the empty file list as a usage error, as
  // rename_all would.
  if (folder_run && options.files.empty()) {
    say_folder_summary(options, *folder_run);
    return exit_ok;
  }
  status = command->second(options);
  // The folder summary follows the command's own output whatever status that returned, and that
  // status becomes the exit status.
  if (folder_run) say_folder_summary(options, *folder_run);
  return status;
}
