// The message catalogs against the texts the programs can show: the template
// is what the sources hold today, every text has its translation in every
// catalog of po/, with the marks the programs fill in, and the file-format
// literals have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace mites {
namespace {

struct Entry {
  std::string translation;
  bool never_translate = false;
};

// The quoted pieces of a keyword's value, joined ("msgid \"a\"\n\"b\"" gives ab, still escaped).
std::string joined_value(std::istringstream& lines, std::string line, std::string& next) {
  std::string value;
  for (;;) {
    const std::size_t open = line.find('"');
    value += line.substr(open + 1, line.rfind('"') - open - 1);
    if (!std::getline(lines, next) || next.empty() || next[0] != '"') return value;
    line = next;
  }
}

// Every entry of a catalog by its original; the header (empty original) is left out.
std::map<std::string, Entry> read_catalog(const std::string& path) {
  std::ifstream file(path);
  std::stringstream whole;
  whole << file.rdbuf();
  std::istringstream lines(whole.str());
  std::map<std::string, Entry> entries;
  std::string line, next, original;
  bool never_translate = false;
  bool have_line = static_cast<bool>(std::getline(lines, line));
  while (have_line) {
    if (line == "# file format: never translate") never_translate = true;
    if (line.rfind("msgid ", 0) == 0) {
      original = joined_value(lines, line, next);
      line = next;
      continue;
    }
    if (line.rfind("msgstr ", 0) == 0) {
      const std::string translation = joined_value(lines, line, next);
      if (!original.empty()) entries[original] = {translation, never_translate};
      never_translate = false;
      line = next;
      continue;
    }
    have_line = static_cast<bool>(std::getline(lines, line));
  }
  return entries;
}

const std::string po_folder = std::string(MITES_SOURCE_DIR) + "/po/";

// The literals that are file content: a translation would change what is written.
const std::set<std::string> file_format_literals = {"hashing_mites_65: ", "rsg: ", "s_65: ", ".r_exp", "0", "1",
                                                    " ",                  "default", "Jon Doe"};

TEST(Catalogs, TheTemplateIsWhatTheSourcesHold) {
  test::TempDir folder;
  const std::string fresh = folder.file("fresh.pot");
  const std::string command =
      std::string("bash ").append(MITES_SOURCE_DIR).append("/scripts/update-po.sh --template ").append(fresh);
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::set<std::string> regenerated, kept;
  for (const auto& [original, entry] : read_catalog(fresh)) regenerated.insert(original);
  for (const auto& [original, entry] : read_catalog(po_folder + "jumping-mites.pot")) kept.insert(original);
  EXPECT_FALSE(regenerated.empty());
  EXPECT_EQ(regenerated, kept) << "run scripts/update-po.sh";
}

// The languages of po/: every LANG.po there.
std::vector<std::string> languages() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(po_folder)) {
    if (entry.path().extension() == ".po") found.push_back(entry.path().stem().string());
  }
  return found;
}

TEST(Catalogs, EveryTextIsTranslatedButTheFileFormatLiterals) {
  const auto originals = read_catalog(po_folder + "jumping-mites.pot");
  const std::vector<std::string> catalogs = languages();
  for (const std::string language : {"de", "fr"}) {
    EXPECT_NE(std::find(catalogs.begin(), catalogs.end(), language), catalogs.end()) << language;
  }
  for (const std::string& language : catalogs) {
    SCOPED_TRACE(language);
    const auto catalog = read_catalog(po_folder + language + ".po");
    for (const auto& [original, unused] : originals) {
      const auto found = catalog.find(original);
      ASSERT_NE(found, catalog.end()) << original;
      if (file_format_literals.count(original) != 0) {
        EXPECT_EQ(found->second.translation, "") << original;
        EXPECT_TRUE(found->second.never_translate) << original;
      } else {
        EXPECT_NE(found->second.translation, "") << original;
        EXPECT_FALSE(found->second.never_translate) << original;
      }
    }
  }
}

// The marks a program fills in after the lookup, "@OPTIONS@" and the like:
// a translation that lost one would show the mark's place empty or the mark
// itself. (msgfmt -c already holds the translations to the "%s" and "%d".)
std::multiset<std::string> fill_marks(const std::string& text) {
  std::multiset<std::string> marks;
  for (std::size_t start = text.find('@'); start != std::string::npos; start = text.find('@', start + 1)) {
    const std::size_t end = text.find('@', start + 1);
    if (end == std::string::npos) break;
    const std::string name = text.substr(start + 1, end - start - 1);
    if (!name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos) {
      marks.insert(name);
      start = end;
    }
  }
  return marks;
}

TEST(Catalogs, EveryTranslationKeepsTheMarksFilledIn) {
  const auto originals = read_catalog(po_folder + "jumping-mites.pot");
  bool any_mark = false;
  for (const std::string& language : languages()) {
    SCOPED_TRACE(language);
    const auto catalog = read_catalog(po_folder + language + ".po");
    for (const auto& [original, unused] : originals) {
      const auto found = catalog.find(original);
      if (found == catalog.end() || found->second.translation.empty()) continue;
      any_mark = any_mark || !fill_marks(original).empty();
      EXPECT_EQ(fill_marks(found->second.translation), fill_marks(original)) << original;
    }
  }
  EXPECT_TRUE(any_mark) << "the help text's marks were not found";
}

}  // namespace
}  // namespace mites
