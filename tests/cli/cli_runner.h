// Runs the built `mites` binary as a user would.
#pragma once

#include <string>
#include <vector>

namespace mites::test {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs mites with arguments in folder, feeding stdin_text on standard input.
CliResult run_mites(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& stdin_text = "");

// Runs mites on a pseudo-terminal, typing each answer after the prompt that asks for it.
CliResult run_mites_on_terminal(const std::string& folder, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& answers);

}  // namespace mites::test
