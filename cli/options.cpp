#include "cli/options.h"

namespace mites::cli {

ParseResult parse_options(const std::vector<std::string>& arguments) {
  Options options;
  bool files_only = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (files_only || argument.empty() || argument[0] != '-' || argument == "-") {
      if (options.command.empty()) {
        options.command = argument;
      } else {
        options.files.push_back(argument);
      }
    } else if (argument == "--") {
      files_only = true;
    } else if (argument == "--key-file") {
      if (i + 1 == arguments.size()) return {std::nullopt, "--key-file needs a file name"};
      options.key_file = arguments[++i];
    } else if (argument.rfind("--key-file=", 0) == 0) {
      options.key_file = argument.substr(11);
    } else if (argument == "--force" || argument == "-f") {
      options.force = true;
    } else if (argument == "--quiet" || argument == "-q") {
      options.quiet = true;
    } else if (argument == "--remove") {
      options.remove_source = true;
    } else if (argument == "--help" || argument == "-h") {
      options.command = "help";
    } else if (argument == "--version") {
      options.command = "version";
    } else if (argument == "--key" || argument.rfind("--key=", 0) == 0) {
      return {std::nullopt, "a key is never taken from the command line: use --key-file, the prompt or standard input"};
    } else {
      return {std::nullopt, "unknown option " + argument};
    }
  }
  if (options.command.empty()) return {std::nullopt, "no command given"};
  return {options, ""};
}

}  // namespace mites::cli
