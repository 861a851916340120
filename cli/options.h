// The command line of `mites`: a command, options and files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mites::cli {

struct Options {
  std::string command;
  std::vector<std::string> files;
  std::optional<std::string> key_file;
  bool force = false;
  bool quiet = false;
  bool remove_source = false;
};

// The parsed command line, or the reason it is not one.
struct ParseResult {
  std::optional<Options> options;
  std::string error;
};

ParseResult parse_options(const std::vector<std::string>& arguments);

}  // namespace mites::cli
