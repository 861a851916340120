/*
 * Runs the command-line tool in fresh temporary folders to check file-name hiding. `hide` must
 * rename a file to a lowercase hexadecimal name, and `unhide` must rename it back. `encipher` and
 * `decipher` with `--remove` must leave only one of source and output. Every refusal must end with
 * status 1, print exactly one line on standard error and leave every file and its contents as they
 * were. The key goes in as one line on standard input. `hidden_diary` and `hidden_length` work out
 * expected names and lengths on their own: one asks the tool in a scratch folder, the other calls
 * the cipher library directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cipher/name_cipher.h"
#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "longnum/longnumber.h"
#include "test_support.h"

namespace mites {
namespace {

using test::read_file;
using test::run_mites;
using test::strong_key;
using test::TempDir;
using test::write_file;

// Under key "k" the hidden name must be the only entry, and it must consist of lowercase hex
// digits only; the same key then gives back both the name and the contents. A missing operand file
// gives status 1, while `unhide` with no operand at all gives status 2, the usage status.
TEST(CliNames, HideAndUnhideRenameBothWays) {
  TempDir dir;
  write_file(dir.file("diary.txt"), test::text_bytes("dear diary"));
  auto hidden = run_mites(dir.path(), {"hide", "diary.txt"}, "k\n");
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  ASSERT_EQ(dir.entries().size(), 1u);
  std::string hex = dir.entries()[0];
  EXPECT_EQ(hidden.out, "diary.txt -> " + hex + "\n");
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);

  auto shown = run_mites(dir.path(), {"unhide", hex}, "k\n");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, hex + " -> diary.txt\n");
  EXPECT_EQ(read_file(dir.file("diary.txt")), test::text_bytes("dear diary"));

  auto missing = run_mites(dir.path(), {"hide", "nothing"}, "k\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(run_mites(dir.path(), {"unhide"}, "k\n").status, 2);
}

TEST(CliNames, RemoveLeavesOnlyTheOutput) {
  TempDir dir;
  write_file(dir.file("m"), test::text_bytes("move me"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--remove", "m"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  // A wrong key fails with status 1, and under `--remove` it must keep the enciphered file in
  // place; only the right key removes it and leaves the plain file.
  auto wrong = run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "x\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "mites: m_c3: wrong key, or not an enciphered file\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  ASSERT_EQ(run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m"});
  EXPECT_EQ(read_file(dir.file("m")), test::text_bytes("move me"));
}

// The name diary.txt hides as under strong_key, as the tool itself hides it.
std::string hidden_diary() {
  // A scratch folder of its own keeps the calling test's folder untouched; after hiding, the
  // single entry left is the hidden name.
  TempDir scratch;
  write_file(scratch.file("diary.txt"), test::text_bytes("scratch"));
  auto hidden = run_mites(scratch.path(), {"hide", "diary.txt"}, strong_key + "\n");
  EXPECT_EQ(hidden.status, 0) << hidden.err;
  return scratch.entries().at(0);
}

// The number of digits of the hidden name of text under key_text, worked out
// from the enciphered number.
std::size_t hidden_length(const std::string& text, const std::string& key_text) {
  // Computes the length apart from the tool: the text is read as a number, enciphered under the
  // key, its length recounted, then written as hex. The refusal row passes the long name with a
  // dot appended, and the tool's message must quote this same size.
  longnumber key(8), value(8);
  EXPECT_TRUE(key.fromstring(key_text));
  EXPECT_TRUE(value.fromstring(text));
  EXPECT_TRUE(lnencipher(value, key));
  value.countlen(true);
  std::string hex;
  EXPECT_TRUE(value.tohex(hex));
  return hex.size();
}

TEST(CliNames, RefusalsSayWhyInOneLineAndRenameNothing) {
  const std::string hidden = hidden_diary();
  const std::string long_name(200, 'n');
  TempDir probe;
  // The limit in the expected message comes from `pathconf` on this very folder, so the text
  // matches whatever file system the test runs on; a result of -1 or 0 fails the assertion instead
  // of building a wrong message.
  const long name_max = pathconf(probe.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 0);
  struct Case {
    std::string label;
    std::vector<std::string> present;
    std::vector<std::string> arguments;
    std::string key;
    std::string err;
  };
  // Each row names the files present before the run, the arguments, the key and the one error line
  // expected. Every row must also end with status 1, empty standard output, and the same files
  // holding their own names as contents.
  const std::vector<Case> cases = {
      {"not hexadecimal",
       {"report2024"},
       {"unhide", "report2024"},
       strong_key,
       "mites: report2024: not a hidden name\n"},
      {"a dot", {"abcd.ef"}, {"unhide", "abcd.ef"}, strong_key, "mites: abcd.ef: not a hidden name\n"},
      {"a wrong key", {hidden}, {"unhide", hidden}, "x", "mites: " + hidden + ": this key did not hide this name\n"},
      {"a name whose hidden name would not come back",
       {"WEQFY"},
       {"hide", "WEQFY"},
       strong_key,
       "mites: WEQFY: this name cannot be hidden under this key\n"},
      {"the hidden name exists",
       {"diary.txt", hidden},
       {"hide", "diary.txt"},
       strong_key,
       "mites: diary.txt: " + hidden + " exists already\n"},
      {"the name exists",
       {"diary.txt", hidden},
       {"unhide", hidden},
       strong_key,
       "mites: " + hidden + ": diary.txt exists already\n"},
      {"a missing file", {}, {"hide", "nothing"}, strong_key, "mites: nothing: No such file or directory\n"},
      {"a character above U+00FF",
       {"snow\xe2\x98\x83"},
       {"hide", "snow\xe2\x98\x83"},
       strong_key,
       "mites: snow\xe2\x98\x83: the name has characters that do not fit one byte each "
       "(above U+00FF, or not UTF-8)\n"},
      {"a control character",
       {"del\x7f"},
       {"hide", "del\x7f"},
       strong_key,
       "mites: del\x7f: not a name that can be hidden (empty, \".\", \"..\" or a control character)\n"},
      {"a trailing dot",
       {"notes."},
       {"hide", "notes."},
       strong_key,
       "mites: notes.: a name ending in a dot cannot be hidden: it would come back without the dot\n"},
      {"a hidden name too long",
       {long_name},
       {"hide", long_name},
       strong_key,
       "mites: " + long_name + ": its hidden name would have " +
           std::to_string(hidden_length(long_name + ".", strong_key)) + " bytes, longer than the file system allows (" + std::to_string(name_max) + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    [&] {  // a row's ASSERTs end only that row
      // A new `TempDir` per row, so files written for one row never reach the next.
      TempDir dir;
      for (const std::string& name : c.present) write_file(dir.file(name), test::text_bytes(name));
      auto result = run_mites(dir.path(), c.arguments, c.key + "\n");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.err);
      std::vector<std::string> expected = c.present;
      // `entries()` is compared with a sorted list, so the listing it returns is taken to be in
      // sorted order.
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(dir.entries(), expected);
      for (const std::string& name : c.present) EXPECT_EQ(read_file(dir.file(name)), test::text_bytes(name));
    }();
  }
}

// Hidden and unhidden in one run each: every name comes back as it was,
// whatever its dots.
TEST(CliNames, UnhideGivesBackExactlyTheNameHidden) {
  // The plain "e" is appended separately because "\x9fe" would be read as a single hex escape.
  // Both names are UTF-8 whose characters all lie below U+0100, so they can be hidden. They are
  // mixed with names having no dot, a leading dot and several dots.
  const std::string cafe = "caf\xc3\xa9.txt", greetings = "Gr\xc3\xbc\xc3\x9f" + std::string("e");  // Grüße
  const std::vector<std::string> names = {"README", "Makefile",       ".hidden", ".config.old",
                                          "a.b.c",  "archive.tar.gz", cafe,      greetings};
  TempDir dir;
  for (const std::string& name : names) write_file(dir.file(name), test::text_bytes(name));
  std::vector<std::string> arguments = {"hide"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  auto hidden = run_mites(dir.path(), arguments, strong_key + "\n");
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  EXPECT_EQ(hidden.err, "");

  // "NAME -> HIDDEN" a line, in the order given
  std::vector<std::string> hexes;
  std::string expected_out;
  // Each line must start with the name at the same position plus " -> ", and the rest is its
  // hidden name. Rebuilding the output from those lines and comparing it whole rejects anything
  // after the last expected line.
  std::size_t start = 0;
  for (const std::string& name : names) {
    const std::size_t end = hidden.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << hidden.out;
    const std::string line = hidden.out.substr(start, end - start), prefix = name + " -> ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    hexes.push_back(line.substr(prefix.size()));
    EXPECT_EQ(hexes.back().find_first_not_of("0123456789abcdef"), std::string::npos) << line;
    expected_out += line + "\n";
    start = end + 1;
  }
  EXPECT_EQ(hidden.out, expected_out);
  std::vector<std::string> sorted_hexes = hexes;
  std::sort(sorted_hexes.begin(), sorted_hexes.end());
  ASSERT_EQ(dir.entries(), sorted_hexes);

  arguments = {"unhide"};
  arguments.insert(arguments.end(), hexes.begin(), hexes.end());
  auto shown = run_mites(dir.path(), arguments, strong_key + "\n");
  ASSERT_EQ(shown.status, 0) << shown.err;
  expected_out.clear();
  // `unhide` gets the hidden names in the order they were printed, so line i must pair `hexes[i]`
  // with `names[i]`.
  for (std::size_t i = 0; i < names.size(); ++i) expected_out += hexes[i] + " -> " + names[i] + "\n";
  EXPECT_EQ(shown.out, expected_out);
  std::vector<std::string> sorted_names = names;
  std::sort(sorted_names.begin(), sorted_names.end());
  EXPECT_EQ(dir.entries(), sorted_names);
  for (const std::string& name : names) EXPECT_EQ(read_file(dir.file(name)), test::text_bytes(name));
}

TEST(CliNames, OneLinePerFile) {
  // One bad operand next to a good one: the good file is still unhidden and reported on standard
  // output. The bad one gets its own line on standard error, and the status is 1 because one
  // operand failed.
  const std::string hidden = hidden_diary();
  TempDir dir;
  write_file(dir.file(hidden), test::text_bytes("dear diary"));
  write_file(dir.file("report2024"), test::text_bytes("figures"));
  auto result = run_mites(dir.path(), {"unhide", "report2024", hidden}, strong_key + "\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, hidden + " -> diary.txt\n");
  EXPECT_EQ(result.err, "mites: report2024: not a hidden name\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"diary.txt", "report2024"}));
  EXPECT_EQ(read_file(dir.file("diary.txt")), test::text_bytes("dear diary"));
}

}  // namespace
}  // namespace mites
