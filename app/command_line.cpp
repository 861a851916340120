#include "app/command_line.h"

#include <filesystem>
#include <system_error>

namespace mites {

const char window_usage[] =
    "Usage: jumping-mites [FILE...]\n"
    "       jumping-mites --help | --version\n"
    "\n"
    "Opens the window of Jumping Mites. Files given here (or dropped on the\n"
    "window) run the command that fits: a name ending in \"_c3\" is deciphered,\n"
    "a name ending in \".sig\" is checked, and for any other file the window asks\n"
    "whether to encipher or to hash it. The key is asked for once.\n"
    "\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n"
    "      --         every later argument is a file name\n";

StartupRequest parse_command_line(const std::vector<std::string>& arguments) {
  StartupRequest request;
  bool files_only = false;
  for (const std::string& argument : arguments) {
    if (files_only || argument.empty() || argument[0] != '-' || argument == "-") {
      request.files.push_back(argument);
    } else if (argument == "--") {
      files_only = true;
    } else if (argument == "--help" || argument == "-h") {
      return {StartupRequest::Kind::help, {}, {}};
    } else if (argument == "--version") {
      return {StartupRequest::Kind::version, {}, {}};
    } else {
      return {StartupRequest::Kind::usage_error, {}, "unknown option " + argument};
    }
  }
  return request;
}

std::vector<std::string> absolute_paths(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& file : files) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    paths.push_back(error ? file : absolute.string());
  }
  return paths;
}

}  // namespace mites
