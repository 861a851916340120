/*
 * Checks walk_folder against a real tree built fresh in a temporary folder for each test. The
 * fixture lays down regular files, three kinds of symbolic link, a loop and a FIFO. Each test
 * walks that tree and compares two things: the files taken, and the entries passed over with their
 * reasons. Both are compared as exact ordered vectors, so the tests fix the order the walk reports
 * and not only the set. The unreadable-folder test restores permissions right after its walk,
 * before any check, so the temporary folder can still be removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/folder_walk.h"
#include "test_support.h"

namespace mites {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A tree with what a real folder holds: nested folders, a name with a line
// end and one that is not UTF-8, links to a file, to a folder and to an
// ancestor (a loop), a FIFO.
class FolderWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root = dir_.path() / "tree";
    fs::create_directories(root / "b" / "deep");
    for (const std::string name : {"a.txt", "b/one", "b/deep/two", "c_c3", "line\nend", "bad\xff\xfe"}) {
      test::write_file(root / name, test::text_bytes(name));
    }
    fs::create_symlink("a.txt", root / "link_to_file");
    fs::create_symlink("b", root / "link_to_folder");
    // The link in b points back up to the root, so following it would revisit the tree without
    // end; the walk must list it instead.
    fs::create_symlink("..", root / "b" / "loop");
    // An ASSERT inside SetUp stops the test when the FIFO cannot be made, so no walk runs on a
    // partial tree.
    ASSERT_EQ(mkfifo((root / "queue").c_str(), 0600), 0);
    root_ = root.string();
  }

  TempDir dir_;
  std::string root_;
};

TEST_F(FolderWalk, TakesEveryRegularFileOnceInByteOrderAndListsTheRest) {
  const FolderFiles found = walk_folder(root_, [](std::string_view) { return true; });
  // Byte order puts "b/deep/two" before "b/one" ('d' < 'o'), and every "b/…" path before "bad…"
  // because '/' (0x2F) sorts below 'a' (0x61).
  const std::vector<std::string> files = {root_ + "/a.txt",     root_ + "/b/deep/two", root_ + "/b/one",
                                          root_ + "/bad\xff\xfe", root_ + "/c_c3",       root_ + "/line\nend"};
  EXPECT_EQ(found.files, files);
  std::vector<std::pair<std::string, PassedOver::Why>> passed;
  for (const PassedOver& p : found.passed_over) passed.emplace_back(p.path, p.why);
  const std::vector<std::pair<std::string, PassedOver::Why>> expected = {
      {root_ + "/b/loop", PassedOver::Why::symbolic_link},
      {root_ + "/link_to_file", PassedOver::Why::symbolic_link},
      {root_ + "/link_to_folder", PassedOver::Why::symbolic_link},
      {root_ + "/queue", PassedOver::Why::not_regular_file},
  };
  EXPECT_EQ(passed, expected);
  // The loop link sorts first among the passed-over entries, so front() is a symbolic link.
  EXPECT_EQ(describe(found.passed_over.front()), "a symbolic link is not followed");
}

TEST_F(FolderWalk, KeepsOnlyTheNamesWantedAndNeverFollowsALinkAsRoot) {
  const FolderFiles enciphered = walk_folder(root_, [](std::string_view name) { return name.ends_with("_c3"); });
  EXPECT_EQ(enciphered.files, std::vector<std::string>{root_ + "/c_c3"});

  // When the root itself is a link, the walk lists that one entry and takes nothing through it.
  const FolderFiles through_link = walk_folder(root_ + "/link_to_folder", [](std::string_view) { return true; });
  EXPECT_TRUE(through_link.files.empty());
  ASSERT_EQ(through_link.passed_over.size(), 1u);
  EXPECT_EQ(through_link.passed_over[0].why, PassedOver::Why::symbolic_link);
}

TEST_F(FolderWalk, AFolderThatCannotBeReadIsListedAndTheWalkGoesOn) {
  // If this run can read every folder regardless of permissions, closing one proves nothing, so
  // the test is skipped.
  if (test::reads_everything()) GTEST_SKIP() << "this run reads every folder";
  const fs::path closed = fs::path(root_) / "b" / "deep";
  fs::permissions(closed, fs::perms::none);
  const FolderFiles found = walk_folder(root_, [](std::string_view) { return true; });
  fs::permissions(closed, fs::perms::owner_all);
  // Its sibling b/one is still found, so the walk goes on past the closed folder.
  EXPECT_EQ(std::count(found.files.begin(), found.files.end(), root_ + "/b/one"), 1);
  EXPECT_EQ(std::count(found.files.begin(), found.files.end(), root_ + "/b/deep/two"), 0);
  bool listed = false;
  for (const PassedOver& p : found.passed_over) listed |= p.path == closed.string();
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace mites
