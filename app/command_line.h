// The window's command line: jumping-mites [--help | --version]
// [--encipher | --decipher | --hash | --check | --sign | --verify] [--] [FILE...].
// It is read before the toolkit starts, so that --help and --version answer
// without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mites {

// A command the window runs on every file it is given, whatever the names say
// (the file managers' actions ask for one). Signing and verifying take a key
// set of the key folder instead of a typed key.
enum class FileCommand { encipher, decipher, hash, check, sign, verify };

struct StartupRequest {
  enum class Kind { open_window, help, version, install_scripts, usage_error };
  Kind kind = Kind::open_window;
  // With open_window: the files to work on, as given.
  std::vector<std::string> files;
  // With open_window: the command given for all the files; none lets each
  // file's name choose (and the window ask where it does not say).
  std::optional<FileCommand> command;
  // With usage_error: what is wrong, in a sentence without its end, looked up.
  std::string error;
};

// arguments without the program's name. --help (or -h) and --version end the
// reading, files given before them are not opened; "--" makes every later
// argument a file name; "-" and any other word is a file. An unknown option
// is a usage_error. One command option may be given, anywhere before "--",
// and only with files; --install-file-manager-scripts takes nothing else.
StartupRequest parse_command_line(const std::vector<std::string>& arguments);

// The text --help prints, looked up in the user's language.
std::string window_usage();

// Files are opened relative to the folder the program was started in; the
// boxes name them in full.
std::vector<std::string> absolute_paths(const std::vector<std::string>& files);

}  // namespace mites
