// Checks before writing: an output that its file system has no room for, or
// that is larger than the file system takes a file, or that is the input
// itself, is refused before the key is asked and before a byte is written.
// The file system's answers are faked through the preloaded fault library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::run_mites;
using test::TempDir;

TEST(CliRoom, OutputsThatCannotFitAreRefusedBeforeTheKey) {
  TempDir dir;
  test::write_file(dir.file("big"), test::Bytes(3u << 20, 'b'));  // 3 MiB: its "_c3" needs a little more
  struct Case {
    std::string what;
    test::Faults faults;
    std::vector<std::string> arguments;
    std::string err;
  };
  test::Faults full;
  full.free_bytes = 1u << 20;
  test::Faults fat;
  fat.file_size_bits = 21;  // files of at most 2 MiB
  const Case cases[] = {
      {"no space", full, {"encipher", "big"}, "mites: not enough space on .: 4 MB needed, 1 MB free\n"},
      {"too large", fat, {"encipher", "-o", "sub/out_c3", "big"},
       "mites: sub/out_c3: 4 MB is too large for the file system of sub (at most 2 MB a file)\n"},
      {"the input itself", {}, {"encipher", "--force", "-o", "big", "big"},
       "mites: big: the output big is the input itself\n"},
  };
  std::filesystem::create_directory(dir.path() / "sub");
  for (const Case& c : cases) {
    test::RunOptions options;
    options.faults = c.faults;
    options.stdin_text = "a key that is never read\n";
    const test::CliResult run = run_mites(dir.path(), c.arguments, options);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big", "sub"})) << c.what;
  }
  // with room enough the same run goes on
  test::RunOptions roomy;
  roomy.faults = test::Faults{};
  roomy.faults->free_bytes = 64u << 20;
  roomy.stdin_text = "a key of some length here\n";
  const test::CliResult fits = run_mites(dir.path(), {"encipher", "big"}, roomy);
  EXPECT_EQ(fits.status, 0) << fits.err;
}

}  // namespace
}  // namespace mites
