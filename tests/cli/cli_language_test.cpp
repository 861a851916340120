// The tool's lines follow LANGUAGE (and LANG) through the catalogs built
// beside it; without a language the lines are the English originals.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::RunOptions;
using test::TempDir;

RunOptions in_language(const std::string& language) {
  RunOptions options;
  options.language = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", language}};
  return options;
}

TEST(CliLanguage, UsageErrorsAreInTheLanguageAsked) {
  struct Case {
    std::string language;
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {"fr", {"bogus"}, "mites: commande inconnue bogus (voir mites --help)\n"},
      {"de", {"bogus"}, "mites: unbekannter Befehl bogus (siehe mites --help)\n"},
      {"", {"bogus"}, "mites: unknown command bogus (see mites --help)\n"},
      // A language without a catalog keeps the originals.
      {"nl", {"bogus"}, "mites: unknown command bogus (see mites --help)\n"},
      {"de", {"encipher", "--key-file"}, "mites: --key-file braucht einen Dateinamen (siehe mites --help)\n"},
  };
  TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const test::CliResult result = test::run_mites(folder.path().string(), c.arguments, in_language(c.language));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(CliLanguage, HelpIsInTheLanguageAskedWithTheOptionTableFilledIn) {
  TempDir folder;
  const test::CliResult result = test::run_mites(folder.path().string(), {"--help"}, in_language("fr"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("Usage : mites COMMANDE [OPTIONS] FICHIER...\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("  -f, --force             remplacer les sorties qui existent déjà\n"), std::string::npos);
  EXPECT_EQ(result.out.find('@'), std::string::npos) << "a mark was not filled in";
}

TEST(CliLanguage, FailureCausesAreInTheLanguageAsked) {
  TempDir folder;
  test::write_file(folder.file("plain_c3"), test::text_bytes("plain text"));
  RunOptions options = in_language("de");
  options.stdin_text = "mite key\n";
  const test::CliResult result = test::run_mites(folder.path().string(), {"decipher", "plain_c3"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("plain_c3: keine verschlüsselte Datei (ihre Länge ist kein Vielfaches von "),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace mites
