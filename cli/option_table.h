// Every option of `mites`, once: the parser reads them from this table, the
// help text is made from it, and a test holds the man page and the bash
// completion to it, so that none of them can miss an option the tool takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "common/translate.h"

namespace mites::cli {

struct OptionSpec {
  std::string_view name;        // "--force"
  std::string_view short_name;  // "-f", or empty
  std::string_view value;       // what the option takes ("PATH"), empty for a switch
  std::string_view help;        // the help text's lines for it, "\n" between lines
  // What the option sets: a switch, a value kept as given, or one of the
  // options that do more (the count of jobs, help and version).
  enum class Sets { flag, text, jobs, help, version };
  Sets sets = Sets::flag;
  bool Options::*flag = nullptr;
  std::optional<std::string> Options::*text = nullptr;
  // The line after "NAME " when the value is missing.
  std::string_view missing = marked("needs a value");
};

std::span<const OptionSpec> option_table();

// The "Options:" part of the help text, one entry of the table after another:
// "  -f, --force             replace outputs that exist already".
std::string options_help();

}  // namespace mites::cli
