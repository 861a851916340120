// The help text is made from the option table the parser reads; the man page
// and the bash completion are written by hand. These tests hold all three to
// the table, so that an option the tool takes cannot go missing from any.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::run_mites;
using test::TempDir;

std::string dist_file(const std::string& name) {
  std::ifstream in(std::string(MITES_TEST_DATA) + "/../../dist/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The option names (long and short) of the help text's "Options:" part.
std::vector<std::string> options_in_help(const std::string& help) {
  const std::size_t start = help.find("Options:\n");
  const std::size_t end = help.find("\n\n", start);
  const std::string part = help.substr(start, end - start);
  std::vector<std::string> names;
  const std::regex option(R"(^  (-\w), (--[\w-]+)|^      (--[\w-]+))");
  std::istringstream lines(part);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, option)) continue;
    for (std::size_t i = 1; i < match.size(); ++i) {
      if (match[i].matched) names.push_back(match[i]);
    }
  }
  return names;
}

// How groff source writes a name: every hyphen as "\-".
std::string groff(const std::string& name) { return std::regex_replace(name, std::regex("-"), "\\-"); }

bool has_word(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[\\s\"|(])" + std::regex_replace(word, std::regex("-"), "\\-") +
                                            "($|[\\s\")|=;])"));
}

TEST(CliOptions, EveryOptionOfTheHelpIsInTheManPageAndTheCompletionAndIsTaken) {
  TempDir dir;
  const test::CliResult help = run_mites(dir.path(), {"--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> names = options_in_help(help.out);
  // the switches every user meets, so that a broken extraction cannot pass empty
  for (const char* expected : {"-f", "--force", "-j", "--jobs", "--key-file", "--version"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  const std::string man = dist_file("man/mites.1");
  const std::string completion = dist_file("completion/mites");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(completion.empty());
  for (const std::string& name : names) {
    EXPECT_NE(man.find(groff(name)), std::string::npos) << name << " is missing from mites(1)";
    EXPECT_TRUE(has_word(completion, name)) << name << " is missing from the bash completion";
    const test::CliResult run = run_mites(dir.path(), {"hash", name});
    EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << name << ": " << run.err;
  }
}

// Each option that takes a value takes it in each of the usual spellings,
// and says so when it is missing.
TEST(CliOptions, ValuesTakeEverySpellingAndAMissingOneIsAUsageError) {
  TempDir dir;
  test::write_file(dir.file("a"), test::text_bytes("a"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const std::string see_help = " (see mites --help)\n";
  const Case cases[] = {
      {{"hash", "-j", "1", "a"}, 0, ""},
      {{"hash", "-j1", "a", "-f"}, 0, ""},
      {{"hash", "--jobs=1", "a", "--force"}, 0, ""},
      {{"hash", "a", "--jobs"}, 2, "mites: --jobs needs a number of files to work on at a time" + see_help},
      {{"hash", "a", "--key-file"}, 2, "mites: --key-file needs a file name" + see_help},
      {{"key", "new", "--id"}, 2, "mites: --id needs a value" + see_help},
      {{"hash", "--force=yes", "a"}, 2, "mites: unknown option --force=yes" + see_help},
  };
  for (const Case& c : cases) {
    const test::CliResult run = run_mites(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.arguments) << run.err;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.arguments);
    }
  }
}

}  // namespace
}  // namespace mites
