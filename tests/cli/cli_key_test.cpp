#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

// A key file that is no file of keys is refused with one line, at once and
// without reading more than a key can hold.
TEST(CliKey, KeyFilesThatHoldNoUsableKeyAreRefused) {
  TempDir dir;
  write_file(dir.file("plain"), test::text_bytes("plain"));
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string key_file;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"folder", "mites: key file folder: not a regular file\n"},
      {"nothing", "mites: key file nothing: No such file or directory\n"},
      {"/dev/zero", "mites: the key is longer than 199 bytes\n"},
      {"/dev/null", "mites: the key is empty\n"},
  };
  test::FolderState before = test::folder_state(dir);
  for (const Case& c : cases) {
    for (const char* command : {"encipher", "hide"}) {
      auto result = run_mites(dir.path(), {command, "--key-file", c.key_file, "plain"});
      EXPECT_EQ(result.status, 1) << command << " " << c.key_file;
      EXPECT_EQ(result.err, c.err) << command;
      EXPECT_EQ(test::folder_state(dir), before) << command << " " << c.key_file;
    }
  }
}

// A key may come from another process: through a FIFO, or /dev/stdin.
TEST(CliKey, KeyFilesMayBeFifosOrStandardInput) {
  TempDir dir;
  write_file(dir.file("plain"), test::text_bytes("plain"));
  write_file(dir.file("key"), test::text_bytes("piped key"));
  test::make_fifo(dir.file("fifo"));

  test::MitesProcess process(dir.path(), {"encipher", "--key-file", "fifo", "plain"}, {});
  std::thread writer([&] {
    int fd = open(dir.file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      (void)!write(fd, "piped key\n", 10);
      close(fd);
    }
  });
  auto result = process.finish();
  // Should mites never have opened the FIFO, a reader here lets the writer go.
  int unblock = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (unblock >= 0) close(unblock);
  ASSERT_EQ(result.status, 0) << result.err;

  std::filesystem::remove(dir.file("plain"));
  test::RunOptions options;
  options.stdin_text = "piped key\n";
  auto back = run_mites(dir.path(), {"decipher", "--key-file", "/dev/stdin", "plain_c3"}, options);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(read_file(dir.file("plain")), test::text_bytes("plain"));
}

enum class Source { key_file, standard_input, terminal };

std::string source_name(Source source) {
  switch (source) {
    case Source::key_file: return "key file";
    case Source::standard_input: return "standard input";
    case Source::terminal: return "terminal";
  }
  return "";
}

// Enciphers "plain" in dir with key, followed by line_end, from source.
test::CliResult encipher_with(const TempDir& dir, Source source, const std::string& key, const std::string& line_end) {
  if (source == Source::key_file) {
    write_file(dir.file("the-key"), test::text_bytes(key + line_end));
    test::CliResult result = run_mites(dir.path(), {"encipher", "--key-file", "the-key", "plain"});
    std::filesystem::remove(dir.file("the-key"));
    return result;
  }
  if (source == Source::standard_input) return run_mites(dir.path(), {"encipher", "plain"}, key + line_end);
  test::CliResult result = test::run_mites_on_terminal(dir.path(), {"encipher", "plain"}, {key, key});
  // On a terminal, standard error comes with the rest.
  result.err = result.out;
  return result;
}

// Every key source takes keys of 1 to 199 bytes without a zero byte, and
// refuses others before any file is touched: the window's key buffer holds
// 199 bytes, so that every file enciphered here deciphers there.
TEST(CliKey, KeysAreAtMost199BytesWithoutZeroBytesFromEverySource) {
  struct Case {
    std::string key;
    std::string line_end;
    std::string refusal;  // empty when the key is taken
  };
  const std::vector<Case> cases = {
      {std::string(199, 'k'), "\n", ""},
      {std::string(199, 'k'), "\r\n", ""},
      {"\xff\x01 any bytes but zero", "\n", ""},
      {std::string(200, 'k'), "\n", "the key is longer than 199 bytes"},
      {std::string(200, 'k'), "\r\n", "the key is longer than 199 bytes"},
      {std::string(300, 'k'), "\n", "the key is longer than 199 bytes"},
      {std::string("ab\0cd", 5), "\n", "a key cannot contain a zero byte"},
      {std::string("\0", 1), "\n", "a key cannot contain a zero byte"},
  };
  for (Source source : {Source::key_file, Source::standard_input, Source::terminal}) {
    for (const Case& c : cases) {
      // A terminal turns a typed carriage return into a line end of its own.
      if (source == Source::terminal && c.line_end != "\n") continue;
      SCOPED_TRACE(source_name(source) + ", a key of " + std::to_string(c.key.size()) + " bytes");
      TempDir dir;
      write_file(dir.file("plain"), test::text_bytes("plain"));
      test::CliResult result = encipher_with(dir, source, c.key, c.line_end);
      if (!c.refusal.empty()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("mites: " + c.refusal), std::string::npos) << result.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"});
        continue;
      }
      ASSERT_EQ(result.status, 0) << result.err;
      // The whole key and nothing more: the same bytes from a key file decipher it.
      std::filesystem::remove(dir.file("plain"));
      write_file(dir.file("k"), test::text_bytes(c.key));
      auto back = run_mites(dir.path(), {"decipher", "--key-file", "k", "plain_c3"});
      ASSERT_EQ(back.status, 0) << back.err;
      EXPECT_EQ(read_file(dir.file("plain")), test::text_bytes("plain"));
    }
  }
}

}  // namespace
}  // namespace mites
