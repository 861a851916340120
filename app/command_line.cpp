/*
 * Reads the window's arguments in one pass into a StartupRequest. Words not starting with a dash
 * are files, while options set flags or end the reading at once. A final check rejects options
 * that do not go together. window_usage holds the help text, and absolute_paths turns the files
 * into full paths for the boxes.
 */
#include "app/command_line.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/translate.h"

namespace mites {

std::string window_usage() {
  return tr("Usage: jumping-mites [FILE...]\n"
           "       jumping-mites --encipher | --decipher | --hash | --check FILE...\n"
           "       jumping-mites --sign | --verify FILE...\n"
           "       jumping-mites --install-file-manager-scripts\n"
           "       jumping-mites --help | --version\n"
           "\n"
           "Opens the window of Jumping Mites. Files given here (or dropped on the\n"
           "window) run the command that fits: a name ending in \"_c3\" is deciphered,\n"
           "a name ending in \".sig\" is checked, and for any other file the window asks\n"
           "whether to encipher or to hash it. The key is asked for once. A key file\n"
           "(\".r_exp\", \".r_key\") is shown; then \".rsg\" signatures are verified and\n"
           "\"_rsa\" files deciphered with a key set of the key folder of mites.\n"
           "\n"
           "      --encipher  encipher every FILE (the key is typed twice)\n"
           "      --decipher  decipher every FILE (each name must end in \"_c3\", or in\n"
           "                  \"_rsa\" for your key set of the key folder)\n"
           "      --hash      write the hash of every FILE into FILE.sig\n"
           "      --check     check every FILE against its hash (FILE or FILE.sig)\n"
           "      --sign      sign every FILE into FILE.rsg with your key set of the key\n"
           "                  folder (mites key new)\n"
           "      --verify    check the signature FILE.rsg of every FILE (FILE or FILE.rsg)\n"
           "                  with a key set of the key folder\n"
           "      --install-file-manager-scripts\n"
           "                  put the commands into the Scripts menu of the GNOME file\n"
           "                  manager (~/.local/share/nautilus/scripts) and end\n"
           "  -h, --help      show this help\n"
           "      --version   show the version\n"
           "      --          every later argument is a file name\n"
           "\n"
           "With a command option the window runs that command on all the files and\n"
           "asks for the key once, as for files dropped on it.\n");
}

namespace {

struct CommandOption {
  const char* option;
  FileCommand command;
};

// Each command option maps to one FileCommand, and command_of_option matches an argument by its
// exact text, so abbreviations count as unknown options.
constexpr CommandOption command_options[] = {{"--encipher", FileCommand::encipher},
                                             {"--decipher", FileCommand::decipher},
                                             {"--hash", FileCommand::hash},
                                             {"--check", FileCommand::check},
                                             {"--sign", FileCommand::sign},
                                             {"--verify", FileCommand::verify}};

constexpr char install_scripts_option[] = "--install-file-manager-scripts";

std::optional<FileCommand> command_of_option(const std::string& argument) {
  for (const CommandOption& entry : command_options) {
    if (argument == entry.option) return entry.command;
  }
  return std::nullopt;
}

// A usage error carries no files and no command, only the looked-up text.
StartupRequest usage_error(std::string error) { return {StartupRequest::Kind::usage_error, {}, {}, std::move(error)}; }

// The reading done, whether the options go together.
StartupRequest checked(StartupRequest request, bool install_scripts) {
  // The install option is judged first: together with any file or command it is an error, e.g.
  // "--install-file-manager-scripts a.txt". Alone it becomes install_scripts.
  if (install_scripts) {
    if (request.command || !request.files.empty()) {
      return usage_error(filled(tr("%s takes no file and no other option"), {install_scripts_option}));
    }
    return {StartupRequest::Kind::install_scripts, {}, {}, {}};
  }
  // A command with no files is an error, e.g. "--hash" alone; files with no command stay
  // open_window.
  if (request.command && request.files.empty()) return usage_error(tr("a command option needs at least one file"));
  return request;
}

}  // namespace

StartupRequest parse_command_line(const std::vector<std::string>& arguments) {
  StartupRequest request;
  bool files_only = false;
  bool install_scripts = false;
  for (const std::string& argument : arguments) {
    // An empty argument, a lone "-" and anything after "--" count as files, so "--" followed by
    // "--help" opens a file named "--help".
    if (files_only || argument.empty() || argument[0] != '-' || argument == "-") {
      request.files.push_back(argument);
    } else if (argument == "--") {
      files_only = true;
    } else if (argument == "--help" || argument == "-h") {
      // Help and version return at once and drop the files and options read so far; an unknown
      // option later on is never seen.
      return {StartupRequest::Kind::help, {}, {}, {}};
    } else if (argument == "--version") {
      return {StartupRequest::Kind::version, {}, {}, {}};
    } else if (argument == install_scripts_option) {
      install_scripts = true;
    } else if (const std::optional<FileCommand> command = command_of_option(argument)) {
      // Repeating the same command option is accepted, but two different ones are an error:
      // "--hash --hash" passes, "--hash --check" does not.
      if (request.command && *request.command != *command) {
        return usage_error(tr("only one command option is allowed"));
      }
      request.command = command;
    } else {
      return usage_error(filled(tr("unknown option %s"), {argument}));
    }
  }
  // The install flag is judged only after all arguments, so it may stand anywhere among them.
  return checked(std::move(request), install_scripts);
}

std::vector<std::string> absolute_paths(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& file : files) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // When absolute fails, the name is kept as given rather than dropped, so the list keeps one
    // entry per file, in order.
    paths.push_back(error ? file : absolute.string());
  }
  return paths;
}

}  // namespace mites
