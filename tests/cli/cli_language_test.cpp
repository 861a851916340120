// The tool's lines follow LANGUAGE (and LANG) through the catalogs built
// beside it; without a language the lines are the English originals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// The files the runs below work on: a plain file, one whose output is there
// already, a folder of one file, and two files with their hashes, one of
// them changed since.
void lay_out_files(const TempDir& folder) {
  test::write_file(folder.file("plain"), test::text_bytes("plain text"));
  test::write_file(folder.file("done"), test::text_bytes("done"));
  test::write_file(folder.file("done_c3"), test::text_bytes("in the way"));
  std::filesystem::create_directory(folder.file("tree"));
  test::write_file(folder.file("tree/a"), test::text_bytes("a"));
  test::write_file(folder.file("same"), test::text_bytes("same"));
  test::write_file(folder.file("changed"), test::text_bytes("before"));
  ASSERT_EQ(test::run_mites(folder.path().string(), {"hash", "same", "changed"}).status, 0);
  test::write_file(folder.file("changed"), test::text_bytes("after"));
}

TEST(CliLanguage, MessagesSummariesAndKeyQuestionsAreInTheLanguageAsked) {
  struct Case {
    std::string language;
    std::vector<std::string> arguments;
    std::string stdin_text;
    std::optional<std::string> descriptor_3;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"de", {"encipher"}, "", {}, 2, "", "mites: keine Datei angegeben (siehe mites --help)\n"},
      {"fr",
       {"-j", "0", "hash", "plain"},
       "",
       {},
       2,
       "",
       "mites: le nombre de tâches doit être un nombre entier d’au moins 1, pas \"0\" (voir mites --help)\n"},
      {"de",
       {"hash", "-o", "out", "plain", "same"},
       "",
       {},
       2,
       "",
       "mites: -o nimmt genau eine Eingabe, nicht 2 (siehe mites --help)\n"},
      {"fr",
       {"check", "--remove", "same.sig"},
       "",
       {},
       2,
       "",
       "mites: --remove n’est pas une option de check (voir mites --help)\n"},
      {"de", {"encipher", "plain"}, "\n", {}, 1, "", "mites: der Schlüssel ist leer\n"},
      {"fr",
       {"encipher", "done"},
       "",
       {},
       1,
       "",
       "mites: done_c3 existe déjà ; utilisez --force pour le remplacer\n"},
      // the passphrase's own sentence, not the key's
      {"fr",
       {"key", "new", "--id", "me", "--name", "Me", "--key-fd", "3"},
       "",
       "",
       1,
       "",
       "mites: aucune phrase secrète sur le descripteur de fichier 3\n"},
      {"de",
       {"hash", "-r", "tree"},
       "",
       {},
       0,
       "",
       "mites: Hashwert für 1 berechnet, 0 übersprungen, 0 fehlgeschlagen\n"},
      // The result lines of check are read by scripts as a checksum tool's: they stay English.
      {"de", {"check", "same.sig", "changed.sig"}, "", {}, 1, "same: OK\nchanged: FAILED\n", ""},
  };
  TempDir folder;
  lay_out_files(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + " " + c.arguments.front());
    RunOptions options = in_language(c.language);
    options.stdin_text = c.stdin_text;
    options.descriptor_3_text = c.descriptor_3;
    const test::CliResult result = test::run_mites(folder.path().string(), c.arguments, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

const std::string mark = "[tr]";

// The catalog as po/de.po lays it out, with every translation the mark and
// the original; the file-format literals stay untranslated, as in every catalog.
std::string marking_catalog() {
  std::ifstream german(std::string(MITES_SOURCE_DIR) + "/po/de.po");
  std::stringstream result;
  std::string line, original;
  bool never_translate = false, in_original = false, in_translation = false;
  while (std::getline(german, line)) {
    const bool continued = !line.empty() && line[0] == '"';
    if (line == "# file format: never translate") never_translate = true;
    if (line.rfind("msgid ", 0) == 0) {
      original = line.substr(6);
      in_original = true;
    } else if (in_original && continued) {
      original += "\n" + line;
    } else if (line.rfind("msgstr ", 0) == 0) {
      in_original = false;
      // The header (the empty original) keeps its translation: it names the character set.
      in_translation = original != "\"\"" && !never_translate;
      if (in_translation) {
        result << "msgstr \"" << mark << "\"\n" << original << "\n";
        never_translate = false;
        continue;
      }
      never_translate = false;
    } else if (in_translation && continued) {
      continue;
    } else {
      in_original = in_translation = false;
    }
    result << line << "\n";
  }
  return result.str();
}

// Whether a line of the tool's standard error was looked up: after
// "mites: " the mark comes first, or right after the name of the file the
// line is about ("mites: FILE: cause").
bool looked_up(const std::string& line) {
  const std::string prefix = "mites: ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string text = line.substr(prefix.size());
  const std::size_t colon = text.find(": ");
  return text.rfind(mark, 0) == 0 || (colon != std::string::npos && text.compare(colon + 2, mark.size(), mark) == 0);
}

// A copy of mites with a catalog beside it that marks every text it holds:
// a line of the tool without the mark in its place was never looked up (or
// put together from pieces of which only some were). Every run below says
// something of its own, not only names, numbers and the system's words.
TEST(CliLanguage, EveryLineTheToolSaysIsLookedUp) {
  TempDir tool;
  const std::filesystem::path program = tool.path() / "mites";
  std::filesystem::copy_file(MITES_CLI_PATH, program);
  const std::filesystem::path catalogs = tool.path() / "locale" / "xx" / "LC_MESSAGES";
  std::filesystem::create_directories(catalogs);
  std::ofstream(tool.file("marking.po")) << marking_catalog();
  const std::string compile = std::string("msgfmt -o '")
                                  .append((catalogs / "jumping-mites.mo").string())
                                  .append("' '")
                                  .append(tool.file("marking.po"))
                                  .append("'");
  ASSERT_EQ(std::system(compile.c_str()), 0);

  struct Case {
    std::vector<std::string> arguments;
    std::string stdin_text;
    std::optional<std::string> descriptor_3;
  };
  const std::string too_long_key(300, 'k');
  const Case cases[] = {
      {{"bogus"}, "", {}},
      {{"encipher"}, "", {}},
      {{"-j", "x", "hash", "plain"}, "", {}},
      {{"decipher", "plain"}, "", {}},
      {{"hash", "-o", "o", "plain", "same"}, "", {}},
      {{"hash", "-", "same"}, "", {}},
      {{"check"}, "", {}},
      {{"check", "plain"}, "", {}},
      {{"encipher", "--no-passphrase", "plain"}, "", {}},
      {{"encipher", "--status", "plain"}, "", {}},
      {{"hide", "-r", "tree"}, "", {}},
      {{"encipher", "--key", "k", "plain"}, "", {}},
      {{"encipher", "plain"}, "\n", {}},
      {{"encipher", "plain"}, too_long_key + "\n", {}},
      {{"encipher", "plain"}, "", {}},
      {{"encipher", "--key-file", "no such key", "plain"}, "", {}},
      {{"encipher", "--key-fd", "x", "plain"}, "", {}},
      {{"encipher", "done"}, "", {}},
      {{"hash", "-r", "tree"}, "", {}},
      {{"key"}, "", {}},
      {{"key", "show"}, "", {}},
      {{"key", "list"}, "", {}},
      {{"key", "list", "extra"}, "", {}},
      {{"key", "import"}, "", {}},
      {{"key", "generate", "extra"}, "", {}},
      {{"key", "passwd"}, "", {}},
      {{"key", "new", "--id", "me"}, "", {}},
      {{"key", "new", "--id", "-me", "--name", "Me"}, "", {}},
      {{"key", "new", "--id", "me", "--name", "Me", "--bits", "100"}, "", {}},
      {{"key", "new", "--id", "me", "--name", "Me", "--no-passphrase", "--key-fd", "3"}, "", {}},
      {{"key", "new", "--id", "me", "--name", "Me", "--key-fd", "3"}, "", ""},
      {{"rsa-encipher", "plain"}, "", {}},
      {{"rsa-encipher", "--to", "x", "-"}, "", {}},
      {{"rsa-encipher", "--to", "x", "--key-fd", "3", "plain"}, "", {}},
      {{"rsa-decipher", "--key", "x", "plain"}, "", {}},
      {{"sign", "--key", "x", "--bits", "2", "plain"}, "", {}},
      {{"verify", "--from", "x", "plain"}, "", {}},
  };
  TempDir folder;
  lay_out_files(folder);
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined.append(argument).append(" ");
    SCOPED_TRACE(joined);
    RunOptions options = in_language("xx");
    options.program = program.string();
    options.stdin_text = c.stdin_text;
    options.descriptor_3_text = c.descriptor_3;
    const test::CliResult result = test::run_mites(folder.path().string(), c.arguments, options);
    EXPECT_FALSE(result.err.empty());
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(looked_up(line)) << line;
  }
  // The help text and the option table in it.
  RunOptions options = in_language("xx");
  options.program = program.string();
  const test::CliResult help = test::run_mites(folder.path().string(), {"--help"}, options);
  EXPECT_EQ(help.out.rfind(mark + "Usage: mites COMMAND", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  -f, --force             " + mark + "replace outputs"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace mites
