#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_fixtures.h"
#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::run_mites;
using test::TempDir;
using test::write_file;

// A FIFO (or any file that is not a regular file) is refused as an input
// before it is opened for reading, which would wait for a writer for ever.
TEST(CliFifo, AFifoIsRefusedAsAnInputWithoutWaiting) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"encipher", "fifo"}, "", "mites: fifo: not a regular file\n"},
      {{"encipher", "--remove", "fifo"}, "", "mites: fifo: not a regular file\n"},
      {{"decipher", "pipe_c3"}, "", "mites: pipe_c3: not a regular file\n"},
      {{"hash", "fifo"}, "", "mites: fifo: not a regular file\n"},
      {{"check", "queue.sig"}, "", "mites: queue.sig: not a regular file\n"},
      {{"check", "line.sig"}, "line: FAILED open or read\n", "mites: line: not a regular file\n"},
  };
  // Each FIFO is the only thing named: no output of these commands exists.
  TempDir dir;
  test::make_fifo(dir.file("fifo"));
  test::make_fifo(dir.file("pipe_c3"));
  test::make_fifo(dir.file("queue.sig"));
  write_file(dir.file("queue"), test::text_bytes("a file"));
  test::make_fifo(dir.file("line"));
  write_file(dir.file("line.sig"), test::text_bytes("hashing_mites_65: 12345"));
  test::FolderState before = test::folder_state(dir);
  for (const Case& c : cases) {
    auto result = run_mites(dir.path(), c.arguments, "key\n");
    EXPECT_EQ(result.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.arguments);
    EXPECT_EQ(test::folder_state(dir), before) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace mites
