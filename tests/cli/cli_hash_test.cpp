#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::read_file;
using test::run_mites;
using test::TempDir;
using test::write_file;

const std::string abc_sig =
    "hashing_mites_65: "
    "2087279131650863650686823965202634764627353411023974000954664372599816499665980945808099037874145685101718301"
    "616200681102819802307424745878024168380898658794";

TEST(CliHash, HashWritesSigFilesAndCheckVerifiesThem) {
  TempDir dir;
  write_file(dir.file("abc"), test::text_bytes("abc"));
  write_file(dir.file("long"), test::Bytes(1000, 'L'));
  auto hashed = run_mites(dir.path(), {"hash", "abc", "long"});
  ASSERT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_EQ(hashed.err, "mites: News: warning!! File is too small!! patching necessary\n");
  auto sig = read_file(dir.file("abc.sig"));
  EXPECT_EQ(std::string(sig.begin(), sig.end()), abc_sig);

  auto refused = run_mites(dir.path(), {"hash", "long"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mites: long.sig exists already; use --force to replace it\n");

  auto checked = run_mites(dir.path(), {"check", "--quiet", "abc.sig", "long.sig"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "abc: OK\nlong: OK\n");

  write_file(dir.file("long"), test::Bytes(1000, 'M'));
  auto changed = run_mites(dir.path(), {"check", "abc.sig", "long.sig"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.out, "abc: OK\nlong: FAILED\n");

  std::filesystem::remove(dir.file("abc"));
  auto missing = run_mites(dir.path(), {"check", "abc.sig"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "abc: FAILED open or read\n");

  EXPECT_EQ(run_mites(dir.path(), {"check", "long"}).status, 2);
  EXPECT_EQ(run_mites(dir.path(), {"hash"}).status, 2);
  EXPECT_EQ(run_mites(dir.path(), {"hash", "--force", "long"}).status, 0);
}

}  // namespace
}  // namespace mites
