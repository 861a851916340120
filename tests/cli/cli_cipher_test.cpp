/*
 * End-to-end tests of the mites command line for encipher, decipher, hide, unhide and key
 * generate. Each test runs the program as a separate process, either through run_mites with the
 * key on standard input or in a key file, or on a terminal through run_mites_on_terminal and
 * TerminalSession. It then checks the exit status, standard error or terminal output, and the
 * folder's files. Status 0 is success, 1 a failed file or a refusal, and 2 a usage error. Many
 * cases compare folder_state before and after a run to show that a refusal touched nothing. Two
 * tests call encipher_file and hide_name directly to make files under the built-in keys that the
 * command line refuses.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cipher/file_cipher.h"
#include "cipher/name_cipher.h"
#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "common/cipher_settings.h"
#include "common/key_quality.h"
#include "common/settings.h"
#include "longnum/longnumber.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

TEST(CliCipher, RoundTripWithKeyFileAndStandardInput) {
  TempDir dir;
  std::mt19937_64 generator(7);
  Bytes first = test::random_bytes(generator, 5000);
  Bytes second = test::text_bytes("second file");
  write_file(dir.file("one.bin"), first);
  write_file(dir.file("two.txt"), second);
  // strong_key is used so that enciphering gives no weak-key warning; err is checked to be empty
  // below.
  write_file(dir.file("key"), test::text_bytes(test::strong_key + "\n"));

  auto enciphered = run_mites(dir.path(), {"encipher", "--key-file", "key", "one.bin", "two.txt"});
  ASSERT_EQ(enciphered.status, 0) << enciphered.err;
  EXPECT_EQ(enciphered.err, "");
  // The plain files are removed so decipher writes them anew; an existing output would be refused,
  // as the next test shows.
  std::filesystem::remove(dir.file("one.bin"));
  std::filesystem::remove(dir.file("two.txt"));

  // the key file's trailing line end is not part of the key: the same key comes on standard input
  auto deciphered = run_mites(dir.path(), {"decipher", "one.bin_c3", "two.txt_c3"}, test::strong_key + "\n");
  ASSERT_EQ(deciphered.status, 0) << deciphered.err;
  // Each output's name is its input's with "_c3" taken off.
  EXPECT_EQ(read_file(dir.file("one.bin")), first);
  EXPECT_EQ(read_file(dir.file("two.txt")), second);
}

TEST(CliCipher, KeepsExistingOutputsUnlessForced) {
  TempDir dir;
  write_file(dir.file("a"), test::text_bytes("plain"));
  write_file(dir.file("a_c3"), test::text_bytes("not mine"));
  // a_c3 is in the way, so the run fails with status 1 and the foreign a_c3 keeps its bytes.
  auto refused = run_mites(dir.path(), {"encipher", "a"}, "k\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: a_c3 exists already; use --force to replace it\n");
  EXPECT_EQ(read_file(dir.file("a_c3")), test::text_bytes("not mine"));

  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--force", "a"}, "k\n").status, 0);
  // The 5-byte "plain" becomes 130 bytes, one whole block of the 130-byte block size that decipher
  // insists on.
  EXPECT_EQ(read_file(dir.file("a_c3")).size(), 130u);
  // Deciphering now meets the existing "a" and is refused in the same way until -f is given.
  auto kept = run_mites(dir.path(), {"decipher", "a_c3"}, "k\n");
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(read_file(dir.file("a")), test::text_bytes("plain"));
  ASSERT_EQ(run_mites(dir.path(), {"decipher", "-f", "a_c3"}, "k\n").status, 0);
}

// The line that refuses to encipher name, whose "_c3" name is too long.
// (Built by appending: GCC 12 warns wrongly about a literal plus a temporary.)
std::string name_too_long_line(const std::string& name) {
  std::string line = "mites: ";
  // For the name "x" this gives "mites: x: the name x_c3 would be longer than the file system
  // allows".
  line.append(name).append(": the name ").append(name).append("_c3 would be longer than the file system allows");
  return line;
}

// Each failure is one line naming the file and the cause, with the system's
// own reason where there is one, and nothing of the window's captions.
TEST(CliCipher, FailuresSayWhatWentWrong) {
  TempDir dir;
  write_file(dir.file("a"), test::text_bytes("plain"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "a"}, "right\n").status, 0);
  std::filesystem::remove(dir.file("a"));
  Bytes cipher = read_file(dir.file("a_c3"));
  // One byte short of the real cipher, so its length is no longer a multiple of 130.
  write_file(dir.file("short_c3"), Bytes(cipher.begin(), cipher.end() - 1));
  // An empty file is refused for the same reason: zero bytes is not taken as zero blocks.
  write_file(dir.file("zero_c3"), Bytes{});
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_directory(dir.file("folder_c3"));
  write_file(dir.file("locked"), test::text_bytes("no reading"));
  // With no permissions the read fails with the system's "Permission denied".
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::none);
  // 253 bytes plus the three of "_c3" make 256, one past the usual 255-byte limit on a file name.
  write_file(dir.file(std::string(253, 'p')), test::text_bytes("a long name"));

  struct Case {
    std::vector<std::string> arguments;
    std::string key;
    std::string err;
  };
  const std::string not_enciphered = "not an enciphered file (its length is not a whole number of 130-byte blocks)\n";
  // Each case's key goes to standard input: "\n" is an empty key, and "" gives no key line at all.
  std::vector<Case> cases = {
      {{"decipher", "a_c3"}, "wrong\n", "mites: a_c3: wrong key, or not an enciphered file\n"},
      {{"decipher", "short_c3"}, "right\n", "mites: short_c3: " + not_enciphered},
      {{"decipher", "zero_c3"}, "right\n", "mites: zero_c3: " + not_enciphered},
      {{"encipher", "nothing-here"}, "k\n", "mites: nothing-here: No such file or directory\n"},
      {{"decipher", "nothing_c3"}, "k\n", "mites: nothing_c3: No such file or directory\n"},
      {{"encipher", "folder"}, "k\n", "mites: folder: a folder: give -r to work on the files in it\n"},
      {{"decipher", "folder_c3"}, "k\n", "mites: folder_c3: a folder: give -r to work on the files in it\n"},
      {{"encipher", std::string(253, 'p')}, "k\n", name_too_long_line(std::string(253, 'p')) + "\n"},
      {{"decipher", "a_c3"}, "\n", "mites: the key is empty\n"},
      {{"decipher", "a_c3"}, "", "mites: no key on standard input\n"},
  };
  // The locked case only holds where permissions can stop a read, so it is left out when
  // reads_everything() reports they cannot.
  if (!test::reads_everything()) {
    cases.push_back({{"encipher", "locked"}, "k\n", "mites: locked: Permission denied\n"});
  }
  // One snapshot for all cases: no failure may create, change or remove anything.
  test::FolderState before = test::folder_state(dir);
  for (const Case& c : cases) {
    auto result = run_mites(dir.path(), c.arguments, c.key);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(test::folder_state(dir), before) << testing::PrintToString(c.arguments);
  }
}

TEST(CliCipher, UsageErrors) {
  TempDir dir;
  write_file(dir.file("plain.txt"), test::text_bytes("x"));
  // Each case must fail as a usage error: no command, an unknown command or option, a key on the
  // command line, an option missing its value, no files, or an option the command does not take.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"scramble", "plain.txt"},
      {"encipher", "--colour", "plain.txt"},
      {"encipher", "--key", "secret", "plain.txt"},
      {"encipher", "--key-file"},
      {"encipher"},
      {"decipher", "plain.txt"},
      // options a command does not take are refused, not ignored
      {"hash", "--remove", "plain.txt"},
      {"hash", "--seal", "plain.txt"},
      {"decipher", "--seal", "plain_c3"},
      {"encipher", "--ignore-seal", "plain.txt"},
      {"encipher", "--from", "a.r_exp", "plain.txt"},
      {"decipher", "--sign", "a.r_key", "plain_c3"},
      {"encipher", "--to", "a.r_exp", "plain.txt"},
      {"hash", "--key-fd", "3", "plain.txt"},
  };
  for (const auto& arguments : cases) {
    auto result = run_mites(dir.path(), arguments, "k\n");
    EXPECT_EQ(result.status, 2) << testing::PrintToString(arguments);
    // rfind with position 0 only matches at the start, so this checks that the error line begins
    // with the program's prefix.
    EXPECT_EQ(result.err.rfind("mites: ", 0), 0u) << result.err;
  }
  // No usage error left any file behind.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.txt"});
}

TEST(CliCipher, HelpAndVersion) {
  TempDir dir;
  auto help = run_mites(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("encipher FILE..."), std::string::npos);
  auto version = run_mites(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line starts with the program name and a space.
  EXPECT_EQ(version.out.rfind("mites ", 0), 0u);
}

TEST(CliCipher, TerminalPromptHidesTheKeyAndAsksTwiceWhenEnciphering) {
  TempDir dir;
  write_file(dir.file("t"), test::text_bytes("on a terminal"));
  // The two typed keys differ only in case; the run stops without an output.
  auto differ = test::run_mites_on_terminal(dir.path(), {"encipher", "t"}, {"sesame", "sesamE"});
  EXPECT_EQ(differ.status, 1);
  EXPECT_NE(differ.out.find("the two keys differ"), std::string::npos) << differ.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("t_c3")));

  auto same = test::run_mites_on_terminal(dir.path(), {"encipher", "t"}, {"sesame", "sesame"});
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("Key again: "), std::string::npos);
  // The terminal shows everything the program wrote, so the absence of the typed key proves input
  // was not echoed.
  EXPECT_EQ(same.out.find("sesame"), std::string::npos) << "the key was echoed: " << same.out;
  // Removed so the decipher below writes "t" itself rather than meeting an existing file.
  std::filesystem::remove(dir.file("t"));

  auto back = test::run_mites_on_terminal(dir.path(), {"decipher", "t_c3"}, {"sesame"});
  EXPECT_EQ(back.status, 0) << back.out;
  // Deciphering asks only once: there is no confirmation prompt.
  EXPECT_EQ(back.out.find("Key again"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("t")), test::text_bytes("on a terminal"));
}

// decipher --remove on a name without "_c3" deciphers and removes exactly
// that file, never the "_c3" file its plain name would suggest.
TEST(CliCipher, DecipherRemoveWorksOnExactlyTheFileNamed) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  // A name ending in a dot, whose cipher is "note._c3".
  write_file(dir.file("note."), test::text_bytes("mine"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "note."}).status, 0);
  // The first cipher now lives under a name without "_c3"; a second, different "note." then takes
  // "note._c3".
  std::filesystem::rename(dir.file("note._c3"), dir.file("note.bin"));
  write_file(dir.file("note."), test::text_bytes("other"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--remove", "--key-file", "k", "note."}).status, 0);
  Bytes other_cipher = read_file(dir.file("note._c3"));

  auto result = run_mites(dir.path(), {"decipher", "--force", "--remove", "--key-file", "k", "note.bin"});
  ASSERT_EQ(result.status, 0) << result.err;
  // note.bin was deciphered to "note." and removed, while the unrelated note._c3 is still there
  // with the same bytes.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"k", "note.", "note._c3"}));
  EXPECT_EQ(read_file(dir.file("note.")), test::text_bytes("mine"));
  EXPECT_EQ(read_file(dir.file("note._c3")), other_cipher);
}

TEST(CliCipher, RemoveRoundTripLeavesOnlyTheOutput) {
  TempDir dir;
  write_file(dir.file("m"), test::text_bytes("move me"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--remove", "m"}, "k\n").status, 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  Bytes cipher = read_file(dir.file("m_c3"));
  // A wrong key with --remove fails and must leave the cipher exactly as it was.
  auto wrong = run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "x\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "mites: m_c3: wrong key, or not an enciphered file\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m_c3"});
  EXPECT_EQ(read_file(dir.file("m_c3")), cipher);
  ASSERT_EQ(run_mites(dir.path(), {"decipher", "--remove", "m_c3"}, "k\n").status, 0);
  // A correct decipher with --remove leaves only the plain file, with its first contents.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"m"});
  EXPECT_EQ(read_file(dir.file("m")), test::text_bytes("move me"));
}

// Removing a symbolic link would leave the plain file at its target: the
// link is refused before the key is asked for, and nothing is touched.
TEST(CliCipher, RemoveRefusesSymbolicLinks) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  write_file(dir.file("secret"), test::text_bytes("plain text"));
  // Without --remove, so "secret" stays beside its cipher for the links to point at.
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "secret"}).status, 0);
  std::filesystem::create_symlink("secret", dir.file("link"));
  std::filesystem::create_symlink("secret_c3", dir.file("link_c3"));
  test::FolderState before = test::folder_state(dir);

  const std::vector<std::vector<std::string>> cases = {
      {"encipher", "--remove", "link"},
      {"decipher", "--remove", "link_c3"},
  };
  for (const auto& arguments : cases) {
    // Run on a terminal so that any key prompt would appear in the output checked below.
    test::TerminalSession session(dir.path(), arguments);
    auto result = session.finish();
    EXPECT_EQ(result.status, 1) << testing::PrintToString(arguments);
    EXPECT_NE(result.out.find("mites: " + arguments.back() + ": is a symbolic link: name the file itself"),
              std::string::npos)
        << result.out;
    // The refusal comes before the prompt: no "Key" text reached the terminal.
    EXPECT_EQ(result.out.find("Key"), std::string::npos) << "asked for a key: " << result.out;
    EXPECT_EQ(test::folder_state(dir), before) << testing::PrintToString(arguments);
  }
  // Without --remove a link is an ordinary way to name the file.
  std::filesystem::remove(dir.file("secret_c3"));
  std::filesystem::remove(dir.file("link_c3"));
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--key-file", "k", "link"}).status, 0);
  // Without --remove the output is named after the link, not its target.
  EXPECT_TRUE(std::filesystem::exists(dir.file("link_c3")));
}

// Every file is checked before the key is asked for: one line per problem,
// the files that pass are done, and no key is asked when none passes.
TEST(CliCipher, ChecksEveryFileBeforeAskingForTheKey) {
  TempDir dir;
  write_file(dir.file("good"), test::text_bytes("good"));
  write_file(dir.file("taken"), test::text_bytes("taken"));
  write_file(dir.file("taken_c3"), test::text_bytes("in the way"));
  std::filesystem::create_directory(dir.file("folder"));
  // A named pipe is refused as not a regular file.
  test::make_fifo(dir.file("fifo"));
  // Its text length is not a multiple of 130, so it fails the check before any key is asked.
  write_file(dir.file("notes_c3"), test::text_bytes("a text file, not an enciphered one"));
  // A name of 253 bytes, which the "_c3" suffix would push past the limit.
  const std::string long_name(253, 'n');
  write_file(dir.file(long_name), test::text_bytes("long"));

  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // each on the terminal, in this order
    std::size_t prompts;
  };
  const std::vector<Case> cases = {
      {{"encipher", "nosuch.txt"}, {"mites: nosuch.txt: No such file or directory"}, 0},
      {{"encipher", "nosuch.txt", "folder", "fifo", "taken"},
       {"mites: nosuch.txt: No such file or directory", "mites: folder: a folder: give -r to work on the files in it",
        "mites: fifo: not a regular file", "mites: taken_c3 exists already; use --force to replace it"},
       0},
      {{"decipher", "nosuch_c3"}, {"mites: nosuch_c3: No such file or directory"}, 0},
      {{"decipher", "notes_c3"},
       {"mites: notes_c3: not an enciphered file (its length is not a whole number of 130-byte blocks)"},
       0},
      {{"encipher", long_name}, {name_too_long_line(long_name)}, 0},
      {{"encipher", "nosuch.txt", "good"}, {"mites: nosuch.txt: No such file or directory"}, 2},
  };
  for (const Case& c : cases) {
    test::TerminalSession session(dir.path(), c.arguments);
    for (std::size_t i = 0; i < c.prompts; ++i) {
      // Waits until the i+1-th "Key" has appeared before typing, so each answer goes to its own
      // prompt.
      ASSERT_TRUE(session.wait_for("Key", i + 1)) << session.finish().out;
      session.type(test::strong_key + "\n");
    }
    auto result = session.finish();
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(test::occurrences(result.out, "Key"), c.prompts) << result.out;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // Each search starts where the last one matched, so the lines must appear in this order; a
      // terminal ends lines with "\r\n".
      at = result.out.find(line + "\r\n", at);
      EXPECT_NE(at, std::string::npos) << line << " missing or out of order in " << result.out;
    }
    // No message beyond the expected lines, since each one starts with "mites: ".
    EXPECT_EQ(test::occurrences(result.out, "mites: "), c.lines.size()) << result.out;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("good_c3")));
  // The file in the way was not replaced, even though other files were enciphered.
  EXPECT_EQ(read_file(dir.file("taken_c3")), test::text_bytes("in the way"));
}

// A name of 250 bytes in the current folder, where no shorter path exists,
// and a path of 600 bytes both go there and back.
TEST(CliCipher, LongNamesAndDeepPathsRoundTrip) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  // 250 bytes plus "_c3" is 253, which still fits in a name.
  const std::string long_name(250, 'l');
  const std::string deep = dir.deep_path(600);
  write_file(dir.file(long_name), test::text_bytes("far away"));
  write_file(deep, test::text_bytes("far away"));
  auto enciphered = run_mites(dir.path(), {"encipher", "--remove", "--key-file", "k", long_name, deep});
  ASSERT_EQ(enciphered.status, 0) << enciphered.err;
  auto deciphered = run_mites(dir.path(), {"decipher", "--remove", "--key-file", "k", long_name + "_c3", deep + "_c3"});
  ASSERT_EQ(deciphered.status, 0) << deciphered.err;
  EXPECT_EQ(read_file(dir.file(long_name)), test::text_bytes("far away"));
  EXPECT_EQ(read_file(deep), test::text_bytes("far away"));
  // With --remove both ways, only the restored files remain; the deep cipher is gone too.
  EXPECT_FALSE(std::filesystem::exists(deep + "_c3"));
}

// encipher --seal writes FILE_c3.sig beside FILE_c3; decipher checks it
// before it writes anything. A ".sig" that is not ours is no seal.
TEST(CliCipher, ASealedFileIsCheckedBeforeItIsDeciphered) {
  TempDir dir;
  write_file(dir.file("k"), test::text_bytes("key"));
  write_file(dir.file("a"), Bytes(1000, 0x61));
  // --seal writes a_c3.sig beside the cipher.
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--seal", "--key-file", "k", "a"}).status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.file("a_c3.sig")));
  // With --force a second sealed run replaces both the cipher and its seal.
  auto again = run_mites(dir.path(), {"encipher", "--seal", "--force", "--key-file", "k", "a"});
  ASSERT_EQ(again.status, 0) << again.err;
  std::filesystem::remove(dir.file("a_c3"));
  auto kept = run_mites(dir.path(), {"encipher", "--seal", "--key-file", "k", "a"});
  EXPECT_EQ(kept.status, 1);
  // The cipher is gone but its .sig remains, and that alone is enough to refuse the sealed run
  // without --force.
  EXPECT_EQ(kept.err, "mites: a_c3.sig exists already; use --force to replace it\n");
  ASSERT_EQ(run_mites(dir.path(), {"encipher", "--seal", "--force", "--key-file", "k", "a"}).status, 0);
  std::filesystem::remove(dir.file("a"));

  const Bytes sealed = read_file(dir.file("a_c3"));
  Bytes changed = sealed;
  changed[500] ^= 1;  // inside the data: only the seal tells
  struct Case {
    const char* name;
    Bytes cipher;
    std::optional<Bytes> sig;  // none: leave the seal as it is
    std::vector<std::string> options;
    int status;
  };
  // A foreign .sig lets the changed cipher through with status 0, so without a real seal the
  // changed data byte goes unnoticed.
  const std::vector<Case> cases = {
      {"the sealed file", sealed, {}, {}, 0},
      {"a changed byte", changed, {}, {}, 1},
      {"a changed byte, seal ignored", changed, {}, {"--ignore-seal"}, 0},
      {"another program's .sig", changed, test::text_bytes("-----BEGIN SIGNATURE-----\n"), {}, 0},
  };
  // The current seal, written back before each case so that one case's files cannot carry over to
  // the next.
  const Bytes seal = read_file(dir.file("a_c3.sig"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file("a_c3"), c.cipher);
    write_file(dir.file("a_c3.sig"), c.sig ? *c.sig : seal);
    std::vector<std::string> arguments = {"decipher", "--force", "--key-file", "k", "a_c3"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Removing "a" first lets the existence check below show whether anything was written.
    std::filesystem::remove(dir.file("a"));
    auto result = run_mites(dir.path(), arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(std::filesystem::exists(dir.file("a")), c.status == 0);
    if (c.status != 0) {
      EXPECT_EQ(result.err, "mites: a_c3: it does not match its seal (its .sig file): it changed or was damaged since "
                            "it was sealed; nothing deciphered\n");
    }
  }
}

// key generate prints a fresh key each time, one line of six groups of five,
// which encipher takes without a warning.
TEST(CliCipher, AGeneratedKeyIsFreshAndStrong) {
  TempDir dir;
  auto first = run_mites(dir.path(), {"key", "generate"});
  auto second = run_mites(dir.path(), {"key", "generate"});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(first.out, second.out);
  // Six groups of five characters, five dashes between them and a final newline: 30 + 5 + 1 = 36.
  ASSERT_EQ(first.out.size(), 6u * 5u + 5u + 1u) << first.out;
  for (std::size_t i = 0; i + 1 < first.out.size(); ++i) {
    // The dashes sit at positions 5, 11, 17, 23 and 29, where i % 6 is 5; the last character, the
    // newline, is not checked.
    EXPECT_EQ(first.out[i] == '-', i % 6 == 5) << first.out;
  }
  // Generating a key writes nothing to the folder.
  EXPECT_TRUE(dir.entries().empty());
  write_file(dir.file("k"), test::text_bytes(first.out));
  write_file(dir.file("a"), test::text_bytes("plain"));
  auto enciphered = run_mites(dir.path(), {"encipher", "--key-file", "k", "a"});
  EXPECT_EQ(enciphered.status, 0);
  // The generated line, newline and all, is taken as a key without any warning.
  EXPECT_EQ(enciphered.err, "");
}

// A round trip gives back each file's mode and modification time: the
// enciphered file takes them from the plain file, the deciphered file from
// the enciphered one, with --remove as without.
TEST(CliCipher, RoundTripsGiveBackModeAndTime) {
  // Five distinct mode and time stamps, including a read-only 0400 and an executable 0755.
  const std::vector<test::ModeAndTime> stamps = {
      {0600, 1000000000, 1}, {0640, 1100000000, 500}, {0755, 1200000000, 999999999}, {0644, 1300000000, 0},
      {0400, 1400000000, 123456789}};
  for (const bool removing : {false, true}) {
    SCOPED_TRACE(removing ? "with --remove" : "without --remove");
    TempDir dir;
    write_file(dir.file("k"), test::text_bytes("key"));
    std::vector<std::string> enciphering = {"encipher", "--key-file", "k"}, deciphering = {"decipher", "--key-file", "k"};
    if (removing) {
      enciphering.push_back("--remove");
      deciphering.push_back("--remove");
    }
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      const std::string name = std::string(1, 'f').append(std::to_string(i));
      write_file(dir.file(name), test::text_bytes("contents of " + name));
      test::set_mode_and_time(dir.file(name), stamps[i]);
      enciphering.push_back(name);
      deciphering.push_back(name + "_c3");
    }
    test::RunOptions options;
    // None of the five modes has a bit that umask 022 clears, so a match below cannot come from
    // the umask alone.
    options.umask = 022;
    auto enciphered = run_mites(dir.path(), enciphering, options);
    ASSERT_EQ(enciphered.status, 0) << enciphered.err;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      const std::string name = std::string(1, 'f').append(std::to_string(i));
      EXPECT_EQ(test::mode_and_time(dir.file(name + "_c3")), stamps[i]) << name;
      // Without --remove the plain file is deleted here so decipher can write it back and set its
      // stamp.
      if (!removing) std::filesystem::remove(dir.file(name));
    }
    auto deciphered = run_mites(dir.path(), deciphering, options);
    ASSERT_EQ(deciphered.status, 0) << deciphered.err;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      const std::string name = std::string(1, 'f').append(std::to_string(i));
      EXPECT_EQ(test::mode_and_time(dir.file(name)), stamps[i]) << name;
      EXPECT_EQ(read_file(dir.file(name)), test::text_bytes("contents of " + name));
    }
    // With --remove each of the five files is present once, plus "k" (6); without it, plain and
    // cipher are both present, plus "k" (11).
    EXPECT_EQ(dir.entries().size(), (removing ? 1 : 2) * stamps.size() + 1);
  }
}

// An output is never more open than its source: the umask narrows a new one,
// and one that replaces a file keeps that file's mode less what the source lacks.
TEST(CliCipher, OutputsAreNeverMoreOpenThanTheirSource) {
  struct Case {
    mode_t source;
    mode_t mask;
    std::optional<mode_t> replaced;
    mode_t expected;
  };
  // A new output gets source & ~umask, e.g. 0644 & ~077 = 0600; a replaced one gets its old mode &
  // source, e.g. 0640 & 0755 = 0640 or 0604 & 0640 = 0600.
  const std::vector<Case> cases = {
      {0644, 077, {}, 0600},   {0666, 022, {}, 0644},   {0755, 002, {}, 0755},  {0600, 022, 0644, 0600},
      {0644, 022, 0600, 0600}, {0755, 022, 0640, 0640}, {0640, 000, 0604, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "source " << c.source << ", umask " << c.mask);
    TempDir dir;
    write_file(dir.file("k"), test::text_bytes("key"));
    write_file(dir.file("plain"), test::text_bytes("plain"));
    // chmod ignores the umask, so it pins the exact mode the case names.
    chmod(dir.file("plain").c_str(), c.source);
    std::vector<std::string> arguments = {"encipher", "--key-file", "k", "plain"};
    if (c.replaced) {
      write_file(dir.file("plain_c3"), test::text_bytes("in the way"));
      chmod(dir.file("plain_c3").c_str(), *c.replaced);
      arguments.push_back("--force");
    }
    test::RunOptions options;
    options.umask = c.mask;
    auto result = run_mites(dir.path(), arguments, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(test::mode_of(dir.file("plain_c3")), c.expected);
  }
}

// The keys every copy of the program knows protect nothing new: enciphering
// and hiding refuse them before any file is touched, from the terminal's
// standard input and from a key file alike.
TEST(CliCipher, BuiltInKeysAreRefusedForEncipheringAndHiding) {
  const std::string refusal = "mites: this key is built into every copy of the program; choose your own\n";
  struct Case {
    std::vector<std::string> arguments;
    bool key_from_file;
  };
  const std::vector<Case> cases = {
      {{"encipher", "plain"}, false},
      {{"encipher", "--key-file", "k", "plain"}, true},
      {{"encipher", "--remove", "--force", "plain"}, false},
      {{"hide", "plain"}, false},
      {{"hide", "--key-file", "k", "plain"}, true},
  };
  // Both built-in keys are tried against every case, from standard input and from a key file.
  for (const std::string key : {settings::default_key_text, settings::initial_key}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(key + ": " + testing::PrintToString(c.arguments));
      TempDir dir;
      write_file(dir.file("plain"), test::text_bytes("plain"));
      if (c.key_from_file) write_file(dir.file("k"), test::text_bytes(key + "\n"));
      const test::FolderState before = test::folder_state(dir);
      // Standard input carries the key only when no key file is named.
      auto result = run_mites(dir.path(), c.arguments, c.key_from_file ? "" : key + "\n");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, refusal);
      EXPECT_EQ(result.out, "");
      // Refused before anything happened: one line on standard error, none on standard output, and
      // the folder unchanged.
      EXPECT_EQ(test::folder_state(dir), before);
    }
  }
}

// A file enciphered (or a name hidden) under a built-in key before they were
// refused still comes back with it.
TEST(CliCipher, BuiltInKeysStillDecipherAndUnhide) {
  for (const std::string key : {settings::default_key_text, settings::initial_key}) {
    SCOPED_TRACE(key);
    TempDir dir;
    const Bytes plain = test::text_bytes("kept under an old key");
    write_file(dir.file("old"), plain);
    // Calls encipher_file directly with the usual settings, which does not refuse the built-in key
    // the way the command line does.
    ASSERT_TRUE(encipher_file(dir.file("old"), reinterpret_cast<const byte*>(key.data()),
                              static_cast<std::int32_t>(key.size()), file_cipher_settings, OutputRules{})
                    .ok());
    std::filesystem::remove(dir.file("old"));
    auto deciphered = run_mites(dir.path(), {"decipher", "old_c3"}, key + "\n");
    EXPECT_EQ(deciphered.status, 0) << deciphered.err;
    EXPECT_EQ(deciphered.err, "");
    EXPECT_EQ(read_file(dir.file("old")), plain);

    // hide_name takes the key as a longnumber parsed from its text.
    longnumber number(8);
    ASSERT_TRUE(number.fromstring(key));
    const Result<std::string> hidden = hide_name(dir.file("old"), number);
    ASSERT_TRUE(hidden.ok());
    // Only the hidden file name is passed, since the program runs inside the test folder.
    auto shown = run_mites(dir.path(), {"unhide", std::filesystem::path(*hidden).filename()}, key + "\n");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(read_file(dir.file("old")), plain);
  }
}

// A weak key is the user's choice: it is taken, with one warning line when it
// protects something new, and none for deciphering or for a strong key.
TEST(CliCipher, WeakKeyForEncipheringOrHidingGetsOneWarningLine) {
  const auto warning = [](const std::string& key) {
    const KeyStrength strength = estimate_key_strength(key);
    // The expected line quotes the estimator's bit count, truncated to a whole number.
    return "mites: warning: this key is weak (about " + std::to_string(static_cast<int>(strength.bits)) +
           " bits of guessing); the file format has no slow key derivation, so choose a longer one\n";
  };
  struct Case {
    std::string key;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"password1", true}, {"qwerty123", true}, {"mite key", true}, {test::strong_key, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case's warned flag must match the estimator's own verdict, so a change in the estimator
    // fails here and not as a mismatch in the message text.
    ASSERT_EQ(estimate_key_strength(c.key).verdict == KeyVerdict::weak, c.warned);
    TempDir dir;
    const Bytes plain = test::text_bytes("plain");
    write_file(dir.file("plain"), plain);
    write_file(dir.file("diary"), plain);
    auto enciphered = run_mites(dir.path(), {"encipher", "--remove", "plain"}, c.key + "\n");
    EXPECT_EQ(enciphered.status, 0) << enciphered.err;
    EXPECT_EQ(enciphered.err, c.warned ? warning(c.key) : "");
    // Hiding a name under the same key gives the same single warning as enciphering.
    auto hidden = run_mites(dir.path(), {"hide", "diary"}, c.key + "\n");
    EXPECT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_EQ(hidden.err, c.warned ? warning(c.key) : "");

    auto deciphered = run_mites(dir.path(), {"decipher", "plain_c3"}, c.key + "\n");
    EXPECT_EQ(deciphered.status, 0) << deciphered.err;
    // Deciphering with a weak key never warns, since it protects nothing new.
    EXPECT_EQ(deciphered.err, "");
    EXPECT_EQ(read_file(dir.file("plain")), plain);
  }
}

}  // namespace
}  // namespace mites
