#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "common/files.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Runs each test once on an unnamed temporary and once on the named fallback
// of a file system without O_TMPFILE.
class AtomicOutputTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { use_unnamed_temporaries(GetParam()); }
  void TearDown() override { use_unnamed_temporaries(true); }
  bool unnamed() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicOutputTest, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(AtomicOutputTest, NamesTheOutputOnlyWhenComplete) {
  TempDir dir;
  std::string target = dir.file("target");
  test::write_file(target, test::text_bytes("old"));
  Bytes big(3 * file_chunk_size + 5, 0x61);
  {
    AtomicOutput output;
    ASSERT_TRUE(output.open(target));
    ASSERT_TRUE(output.write(big.data(), big.size()));
    EXPECT_EQ(read_file(target), test::text_bytes("old"));
    // an unnamed temporary has no name at all; the fallback's lies beside the target
    EXPECT_EQ(dir.entries().size(), unnamed() ? 1u : 2u);
  }
  // dropped without commit: nothing of it is left, the target is untouched
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
  EXPECT_EQ(read_file(target), test::text_bytes("old"));

  AtomicOutput output;
  ASSERT_TRUE(output.open(target));
  ASSERT_TRUE(output.write(big.data(), big.size()));
  ASSERT_TRUE(output.commit());
  EXPECT_EQ(read_file(target), big);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"target"});
}

TEST_P(AtomicOutputTest, NeverReplacesWithoutConsent) {
  TempDir dir;
  std::string target = dir.file("out");
  const Bytes mine = test::text_bytes("mine");
  std::uint8_t byte = 7;

  // there already when the output is opened
  test::write_file(target, mine);
  AtomicOutput refused;
  EXPECT_FALSE(refused.open(target, Replace::never));
  EXPECT_EQ(refused.failure(), Outcome::failed(Failure::output_exists, EEXIST));
  std::filesystem::remove(target);

  // appearing while the output is written: the commit loses the race and says so
  AtomicOutput output;
  ASSERT_TRUE(output.open(target, Replace::never));
  ASSERT_TRUE(output.write(&byte, 1));
  test::write_file(target, mine);
  EXPECT_FALSE(output.commit());
  EXPECT_EQ(output.failure().failure, Failure::output_exists);
  EXPECT_EQ(read_file(target), mine);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});

  // with consent it is replaced
  AtomicOutput replacing;
  ASSERT_TRUE(replacing.open(target, Replace::allowed));
  ASSERT_TRUE(replacing.write(&byte, 1));
  ASSERT_TRUE(replacing.commit());
  EXPECT_EQ(read_file(target), Bytes{7});
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
}

TEST_P(AtomicOutputTest, KeepsTheModeOfAReplacedFileAndTheUmaskOfANewOne) {
  TempDir dir;
  std::string kept = dir.file("kept");
  test::write_file(kept, test::text_bytes("secret"));
  ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
  std::uint8_t byte = 1;

  AtomicOutput replacing;
  ASSERT_TRUE(replacing.open(kept, Replace::allowed));
  ASSERT_TRUE(replacing.write(&byte, 1));
  ASSERT_TRUE(replacing.commit());
  EXPECT_EQ(mode_of(kept), 0600u);

  mode_t mask = umask(027);
  AtomicOutput fresh;
  ASSERT_TRUE(fresh.open(dir.file("fresh"), Replace::never));
  ASSERT_TRUE(fresh.write(&byte, 1));
  ASSERT_TRUE(fresh.commit());
  umask(mask);
  EXPECT_EQ(mode_of(dir.file("fresh")), 0640u);
}

// An output made from a source takes its times, and its group where the
// system allows; group permissions are never handed to a group the source
// did not have. Gid 54321 is one the tests' user is not a member of, so only
// the superuser can give it.
TEST_P(AtomicOutputTest, TakesTheSourcesTimesAndGroupOrNoGroupBits) {
  TempDir dir;
  const std::string target = dir.file("out");
  SourceAttributes source{0750, static_cast<unsigned>(geteuid()), 54321, {1000000000, 5}, {1200000000, 999999999}};
  const mode_t mask = umask(022);
  AtomicOutput output;
  ASSERT_TRUE(output.open(target, Replace::never));
  output.keep_attributes_of(source);
  std::uint8_t byte = 1;
  ASSERT_TRUE(output.write(&byte, 1));
  ASSERT_TRUE(output.commit());
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 999999999);
  EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
  if (geteuid() == 0) {
    EXPECT_EQ(info.st_gid, 54321u);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
  } else {
    EXPECT_NE(info.st_gid, 54321u);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

// A name the file system cannot take is refused at open, before the work,
// not when the finished output is to be named.
TEST_P(AtomicOutputTest, RefusesANameTooLongForTheFileSystemAtOpen) {
  TempDir dir;
  AtomicOutput output;
  EXPECT_FALSE(output.open(dir.file(std::string(256, 'n')), Replace::allowed));
  EXPECT_EQ(output.failure(), Outcome::failed(Failure::name_too_long, ENAMETOOLONG));
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_TRUE(check_output_name(dir.file(std::string(255, 'n'))).ok());
  EXPECT_FALSE(check_output_name(dir.file(std::string(4096, 'n'))).ok());
}

TEST_P(AtomicOutputTest, FitsTheTemporaryIntoALongName) {
  TempDir dir;
  // 251 bytes: with ".sig" the longest name a folder takes
  std::string target = dir.file(std::string(251, 'n') + ".sig");
  const Bytes text = test::text_bytes("hashing_mites_65: 1");
  AtomicOutput output;
  ASSERT_TRUE(output.open(target, Replace::never)) << describe(output.failure());
  ASSERT_TRUE(output.write(text.data(), text.size()));
  ASSERT_TRUE(output.commit()) << describe(output.failure());
  EXPECT_EQ(read_file(target), text);
  EXPECT_EQ(dir.entries().size(), 1u);
}

TEST_P(AtomicOutputTest, SaysWhyNoFileCanBeMade) {
  TempDir dir;
  AtomicOutput output;
  EXPECT_FALSE(output.open(dir.file("no-such-folder/target")));
  EXPECT_EQ(output.failure(), Outcome::failed(Failure::cannot_create_output, ENOENT));
  EXPECT_EQ(describe(output.failure()), "cannot create the output: No such file or directory");
  std::uint8_t byte = 1;
  EXPECT_FALSE(output.write(&byte, 1));
  EXPECT_FALSE(output.commit());
  EXPECT_TRUE(dir.entries().empty());
}

TEST(AtomicOutput, ASignalHandlerRemovesTheNamedTemporaries) {
  TempDir dir;
  use_unnamed_temporaries(false);
  AtomicOutput first, second;
  ASSERT_TRUE(first.open(dir.file("a")));
  ASSERT_TRUE(second.open(dir.file("b")));
  use_unnamed_temporaries(true);
  EXPECT_EQ(dir.entries().size(), 2u);
  remove_temporaries_on_signal();
  EXPECT_TRUE(dir.entries().empty());
}

// Once a handler ends the temporaries, a thread still working makes no new
// named temporary, neither on open nor on a commit over an existing file,
// so none can appear after the handler has removed them. Run in a child:
// there is no way back for the process.
TEST(AtomicOutput, NoNamedTemporaryAppearsOnceTheTemporariesAreEnded) {
  TempDir dir;
  test::write_file(dir.file("existing"), test::text_bytes("kept"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicOutput before_open, unnamed;
    use_unnamed_temporaries(false);
    bool opened = before_open.open(dir.file("a"));
    use_unnamed_temporaries(true);
    opened = opened && unnamed.open(dir.file("existing"), Replace::allowed);
    end_temporaries_on_signal();
    use_unnamed_temporaries(false);
    AtomicOutput late;
    bool refused = !late.open(dir.file("b")) && late.failure() == Outcome::failed(Failure::cannot_create_output, EINTR);
    std::uint8_t byte = 1;
    // Replacing needs a named temporary of its own: refused too, the target untouched.
    bool replace_refused = unnamed.write(&byte, 1) && !unnamed.commit();
    _exit(opened && refused && replace_refused ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"existing"});
  EXPECT_EQ(read_file(dir.file("existing")), test::text_bytes("kept"));
}

TEST(AtomicOutput, WriteErrorsCarryTheSystemsReason) {
  TempDir dir;
  AtomicOutput output;
  ASSERT_TRUE(output.open(dir.file("out")));
  // /dev/full fails every write with ENOSPC: the same path as a full disk
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  Bytes chunk(file_chunk_size, 1);
  // swap the temporary's descriptor for /dev/full's
  int fd = -1;
  for (int candidate = 3; candidate < 1024; ++candidate) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", candidate);
    char where[4096] = {};
    ssize_t n = readlink(link, where, sizeof where - 1);
    if (n > 0 && std::string(where).find(dir.path().string()) == 0) fd = candidate;
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(full, fd), fd);
  ::close(full);
  EXPECT_FALSE(output.write(chunk.data(), chunk.size()));
  EXPECT_EQ(output.failure(), Outcome::failed(Failure::write_error, ENOSPC));
  EXPECT_EQ(describe(output.failure()), "write error: No space left on device");
  EXPECT_FALSE(output.commit());
  EXPECT_TRUE(dir.entries().empty());
}

TEST(InputFile, ReadsRegularFilesAndRefusesTheRestWithoutBlocking) {
  TempDir dir;
  InputFile input;
  EXPECT_FALSE(input.open(dir.path().string()));
  EXPECT_EQ(input.failure(), Outcome::failed(Failure::not_regular_file));
  EXPECT_FALSE(input.open(dir.file("missing")));
  EXPECT_EQ(input.failure(), Outcome::failed(Failure::cannot_open_input, ENOENT));
  EXPECT_EQ(describe(input.failure()), "No such file or directory");

  // a FIFO without a writer would block an ordinary open for reading for ever
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  auto opened = std::async(std::launch::async, [&] {
    InputFile fifo;
    bool ok = fifo.open(dir.file("fifo"));
    return std::make_pair(ok, fifo.failure());
  });
  if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // unblock the open so that the test ends, then fail
    int writer = ::open(dir.file("fifo").c_str(), O_WRONLY);
    ::close(writer);
    FAIL() << "opening a FIFO blocked";
  }
  auto [fifo_opened, fifo_failure] = opened.get();
  EXPECT_FALSE(fifo_opened);
  EXPECT_EQ(fifo_failure, Outcome::failed(Failure::not_regular_file));

  test::write_file(dir.file("f"), test::text_bytes("abcdef"));
  ASSERT_TRUE(input.open(dir.file("f")));
  EXPECT_EQ(input.size(), 6u);
  std::uint8_t buffer[10] = {};
  EXPECT_EQ(input.read(buffer, 4), 4u);
  EXPECT_EQ(input.read(buffer, 10), 2u);
  EXPECT_EQ(buffer[1], 'f');
  EXPECT_FALSE(input.failed());
  EXPECT_TRUE(input.failure().ok());
}

TEST(RenameNoReplace, RenamesOnlyOntoAFreeName) {
  TempDir dir;
  test::write_file(dir.file("from"), test::text_bytes("from"));
  test::write_file(dir.file("taken"), test::text_bytes("taken"));
  EXPECT_EQ(rename_no_replace(dir.file("from"), dir.file("taken")), EEXIST);
  EXPECT_EQ(read_file(dir.file("from")), test::text_bytes("from"));
  EXPECT_EQ(read_file(dir.file("taken")), test::text_bytes("taken"));

  EXPECT_EQ(rename_no_replace(dir.file("from"), dir.file("free")), 0);
  EXPECT_EQ(read_file(dir.file("free")), test::text_bytes("from"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"free", "taken"}));
  EXPECT_EQ(rename_no_replace(dir.file("gone"), dir.file("other")), ENOENT);
}

}  // namespace
}  // namespace mites
