// The window's command line: jumping-mites [--help | --version] [--] [FILE...].
// It is read before the toolkit starts, so that --help and --version answer
// without a display.
#pragma once

#include <string>
#include <vector>

namespace mites {

struct StartupRequest {
  enum class Kind { open_window, help, version, usage_error };
  Kind kind = Kind::open_window;
  // With open_window: the files to work on, as given.
  std::vector<std::string> files;
  // With usage_error: what is wrong, in a sentence without its end.
  std::string error;
};

// arguments without the program's name. --help (or -h) and --version end the
// reading, files given before them are not opened; "--" makes every later
// argument a file name; "-" and any other word is a file. An unknown option
// is a usage_error.
StartupRequest parse_command_line(const std::vector<std::string>& arguments);

// The text --help prints.
extern const char window_usage[];

// Files are opened relative to the folder the program was started in; the
// boxes name them in full.
std::vector<std::string> absolute_paths(const std::vector<std::string>& files);

}  // namespace mites
