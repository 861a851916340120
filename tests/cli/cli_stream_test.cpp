// "-" and -o: real pipes through a shell, standard output, and the refusals
// that keep a script from hanging or writing where it should not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

namespace fs = std::filesystem;
using test::run_mites;
using test::TempDir;

// Runs a shell line in folder, with $M the tool, in a session of its own (no
// controlling terminal); its exit status.
int shell(const TempDir& dir, const std::string& line) {
  // The script is written into the test folder and removed after the run, so tests that list the
  // folder's entries afterwards see only their own files and outputs.
  const std::string script = (dir.path() / ".script").string();
  // $M is single-quoted so that a tool path with spaces stays one word, and "|| exit 99" stops the
  // line from running in the wrong folder if cd fails.
  std::string text = "M='";
  text.append(MITES_CLI_PATH).append("'\ncd '").append(dir.path().string()).append("' || exit 99\n");
  text.append(line).append("\n");
  test::write_file(script, test::text_bytes(text));
  // setsid leaves the shell with no controlling terminal, and its input comes from /dev/null, so a
  // key can only arrive through --key-fd or --key-file.
  const int status = std::system(std::string("setsid sh '").append(script).append("' </dev/null").c_str());
  fs::remove(script);
  // A shell ended by a signal gives -1, which every assertion against 0 rejects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CliStream : public ::testing::Test {
 protected:
  // The text of k matches descriptor_3_text in KeyFdGivesTheCipherKey, so a key given one way
  // deciphers what the other way enciphered.
  void SetUp() override { test::write_file(dir_.file("k"), test::text_bytes("a key for the pipes\n")); }
  TempDir dir_;
};

TEST_F(CliStream, ATreeGoesThroughTarAndBackByPipes) {
  fs::create_directories(dir_.path() / "tree" / "sub");
  test::write_file(dir_.path() / "tree" / "a", test::Bytes(100000, 'a'));
  test::write_file(dir_.path() / "tree" / "sub" / "b", test::text_bytes("bee"));
  // 3<k opens the key file on descriptor 3 for --key-fd 3, and tar writes into a pipe, so the
  // input's size is unknown until it ends.
  ASSERT_EQ(shell(dir_, "tar c tree | $M encipher - -o x_c3 --key-fd 3 3<k"), 0);
  // The enciphered size is held to whole 130-byte units.
  EXPECT_EQ(fs::file_size(dir_.file("x_c3")) % 130, 0u);
  // mkdir runs before the decipher, and -o - sends the plain bytes into the pipe, so tar x
  // rebuilds the tree under out/tree.
  ASSERT_EQ(shell(dir_, "mkdir out && $M decipher -o - x_c3 --key-fd 3 3<k | (cd out && tar x)"), 0);
  EXPECT_EQ(test::read_file(dir_.file("out/tree/a")), test::Bytes(100000, 'a'));
  EXPECT_EQ(test::read_file(dir_.file("out/tree/sub/b")), test::text_bytes("bee"));
  // the spool was never named: nothing beside the outputs
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"k", "out", "tree", "x_c3"}));
}

TEST_F(CliStream, StandardInputToStandardOutputBothWaysAndHashOfAStream) {
  // && stops at the first failing step, so either direction's failure shows as a nonzero status; c
  // and p are made by the shell's redirections.
  ASSERT_EQ(shell(dir_, "printf 'abc' | $M encipher --key-file k - > c && $M decipher --key-file k - < c > p"), 0);
  EXPECT_EQ(test::read_file(dir_.file("p")), test::text_bytes("abc"));

  test::write_file(dir_.file("abc"), test::text_bytes("abc"));
  // With -o -, hash prints its line instead of writing abc.sig, as the check after these runs
  // confirms.
  const test::CliResult named = run_mites(dir_.path(), {"hash", "-o", "-", "abc"});
  EXPECT_EQ(named.status, 0) << named.err;
  // The same three bytes on standard input must give the identical line, so the printed line
  // cannot depend on the input's name.
  const test::CliResult piped = run_mites(dir_.path(), {"hash", "-"}, std::string("abc"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(named.out.rfind("hashing_mites_65: ", 0), 0u) << named.out;
  EXPECT_EQ(piped.out, named.out);
  EXPECT_FALSE(fs::exists(dir_.file("abc.sig")));

  ASSERT_EQ(run_mites(dir_.path(), {"hash", "-o", "other.sig", "abc"}).status, 0);
  // The file named by -o holds the printed line without its final newline, because substr drops
  // the last character of named.out.
  EXPECT_EQ(test::read_file(dir_.file("other.sig")), test::text_bytes(named.out.substr(0, named.out.size() - 1)));
}

TEST_F(CliStream, OutputNamedByOKeepsTheRulesOfEveryOutput) {
  test::write_file(dir_.file("plain"), test::text_bytes("plain text"));
  ASSERT_EQ(run_mites(dir_.path(), {"encipher", "--key-file", "k", "-o", "named", "plain"}).status, 0);
  EXPECT_FALSE(fs::exists(dir_.file("plain_c3")));
  // A second run onto an existing -o name is refused with status 1, as any existing output is
  // without --force.
  const test::CliResult again = run_mites(dir_.path(), {"encipher", "--key-file", "k", "-o", "named", "plain"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "mites: named exists already; use --force to replace it\n");
  ASSERT_EQ(run_mites(dir_.path(), {"decipher", "--key-file", "k", "--output=back", "named"}).status, 0);
  EXPECT_EQ(test::read_file(dir_.file("back")), test::text_bytes("plain text"));
}

// --key-fd gives the cipher key as one line of a descriptor, for every
// command that takes a key; the key never stands on the command line.
TEST_F(CliStream, KeyFdGivesTheCipherKey) {
  test::write_file(dir_.file("doc"), test::text_bytes("a document"));
  test::RunOptions key_on_3;
  key_on_3.descriptor_3_text = "a key for the pipes\n";
  const test::CliResult enciphered = run_mites(dir_.path(), {"encipher", "--key-fd", "3", "doc"}, key_on_3);
  ASSERT_EQ(enciphered.status, 0) << enciphered.err;
  // doc is removed so that deciphering doc_c3 can make it again without --force.
  fs::remove(dir_.file("doc"));
  // the same key from the key file deciphers it
  ASSERT_EQ(run_mites(dir_.path(), {"decipher", "--key-file", "k", "doc_c3"}).status, 0);
  EXPECT_EQ(test::read_file(dir_.file("doc")), test::text_bytes("a document"));
  // The immediately run lambda gives descriptor 3 a different key; the wrong key fails with status
  // 1, and nothing reaches standard output even with -o -.
  const test::CliResult wrong = run_mites(dir_.path(), {"decipher", "--key-fd", "3", "-o", "-", "doc_c3"}, [] {
    test::RunOptions other;
    other.descriptor_3_text = "another key\n";
    return other;
  }());
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
}

TEST_F(CliStream, MisusesAreRefusedBeforeAnythingIsReadOrWritten) {
  test::write_file(dir_.file("a"), test::text_bytes("a"));
  test::write_file(dir_.file("b"), test::text_bytes("b"));
  const std::string see_help = " (see mites --help)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"encipher", "--key-file", "k", "-o", "x", "a", "b"}, "mites: -o takes exactly one input, not 2" + see_help},
      {{"encipher", "--key-file", "k", "-", "a"}, "mites: standard input (-) can only be the one input" + see_help},
      {{"encipher", "--key-file", "k", "--remove", "-o", "-", "a"},
       "mites: --remove, --seal and --sign need an output file, not standard output" + see_help},
      {{"encipher", "--key-file", "k", "--seal", "-"},
       "mites: --remove, --seal and --sign need an output file, not standard output" + see_help},
      {{"decipher", "--remove", "-o", "out", "-"}, "mites: --remove cannot remove standard input" + see_help},
      {{"encipher", "-"},
       "mites: standard input carries the data: give the key with --key-file or --key-fd, or run on a terminal" +
           see_help},
      {{"check", "-o", "x", "a.sig"}, "mites: -o is not an option of check" + see_help},
  };
  for (const Case& c : cases) {
    // Every case gets data on standard input, so the cases that name "-" have something they could
    // read; the refusal still comes first.
    const test::CliResult run = run_mites(dir_.path(), c.arguments, std::string("data on standard input"));
    EXPECT_EQ(run.status, 2) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.out, "") << testing::PrintToString(c.arguments);
  }
  // Only a, b and k remain, so no case made an output or a temporary.
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"a", "b", "k"}));
}

TEST_F(CliStream, EncipheredBytesNeverGoToATerminalAndATruncatedStreamSaysSo) {
  test::write_file(dir_.file("a"), test::text_bytes("a"));
  const test::CliResult terminal =
      test::run_mites_on_terminal(dir_.path(), {"encipher", "--key-file", "k", "-o", "-", "a"}, {});
  // On a terminal, -o - is a usage error (status 2), and the message is looked for in out.
  EXPECT_EQ(terminal.status, 2);
  EXPECT_NE(terminal.out.find("refusing to write binary data to a terminal; use -o FILE"), std::string::npos)
      << terminal.out;

  test::write_file(dir_.file("big"), test::Bytes(1000, 'b'));
  ASSERT_EQ(run_mites(dir_.path(), {"encipher", "--key-file", "k", "big"}).status, 0);
  test::Bytes cut = test::read_file(dir_.file("big_c3"));
  // Cutting 260 bytes, two 130-byte units, from the end of big_c3 leaves a stream whose end is
  // missing.
  cut.resize(cut.size() - 260);
  test::write_file(dir_.file("cut_c3"), cut);
  const test::CliResult truncated = run_mites(dir_.path(), {"decipher", "--key-file", "k", "-o", "-", "cut_c3"});
  EXPECT_EQ(truncated.status, 1);
  EXPECT_EQ(truncated.err, "mites: cut_c3: truncated: the output is incomplete\n");
  // Some plain bytes may already be written before the cut is found, but never all 1000.
  EXPECT_LT(truncated.out.size(), 1000u);
}

}  // namespace
}  // namespace mites
