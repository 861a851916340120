/*
 * Checks the file form of a longnumber through writelonufil and readlonufil. Writing stores the
 * value's bytes least significant first, followed by one zero byte, and trims the record. Reading
 * accepts a file of any length and trims the result too. Each test works in its own test::TempDir.
 * The failure tests install a RecordingSink first, so the messages sent to "News:" can be compared
 * text for text. The tests also check that no temporary file is left in the folder and that
 * refused reads keep the old value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <random>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "longnum/support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using Entries = std::vector<RecordingSink::Entry>;

TEST(LongnumberFile, WritesTheTrimmedBytesAndOneZero) {
  test::TempDir dir;
  // Hand computation: the value's bytes, least significant first, then one zero byte.
  struct {
    unsigned value;
    const char* bytes;
  } cases[] = {{0, "00"}, {513, "01 02 00"}, {0x80000000u, "00 00 00 80 00"}};
  for (const auto& c : cases) {
    // A size of 40 is far more than any case needs, so the size check below shows that the write
    // trims the record.
    longnumber number(40);
    number.setint(c.value);
    ASSERT_TRUE(number.writelonufil(dir.file("n")));
    EXPECT_EQ(test::read_file(dir.file("n")), from_hex(c.bytes));
    // For 513 that is 3: two value bytes and one more.
    EXPECT_EQ(number.size, number.len + 1) << "trimmed";
  }
  // Three writes to the same name leave just that one file in the folder.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"n"}) << "no temporary file left";
}

TEST(LongnumberFile, ReadsAnyLengthAndTrims) {
  test::TempDir dir;
  // Five bytes with three trailing zeros read back as 513 with size 3, the same record that a
  // write of 513 leaves.
  test::write_file(dir.file("n"), from_hex("01 02 00 00 00"));
  longnumber number;
  ASSERT_TRUE(number.readlonufil(dir.file("n")));
  EXPECT_EQ(number.lowword(), 513u);
  EXPECT_EQ(number.size, 3u);
  EXPECT_CACHE_OK(number);
}

TEST(LongnumberFile, RoundTripsRandomValues) {
  test::TempDir dir;
  std::mt19937_64 rng(31);
  for (int trial = 0; trial < 50; ++trial) {
    test::Mpz value = test::make_operand(rng, 1 + static_cast<unsigned>(rng() % 4096),
                                         static_cast<test::Shape>(trial % test::shape_count));
    longnumber out, in;
    // rng() % 7 gives a spare of 0 to 6, so neither the file nor the record read back may depend
    // on it.
    test::assign_with_spare(out, value, rng() % 7);
    ASSERT_TRUE(out.writelonufil(dir.file("v")));
    ASSERT_TRUE(in.readlonufil(dir.file("v")));
    EXPECT_EQ(test::to_mpz(in), value);
    EXPECT_EQ(in.size, in.len + 1);
    EXPECT_CACHE_OK(in);
  }
}

TEST(LongnumberFile, OpenFailuresNameTheFile) {
  RecordingSink sink;
  test::TempDir dir;
  const std::string missing = dir.file("missing");
  const std::string nowhere = dir.file("no/such/folder/n");
  longnumber number;
  number.setint(4711);
  EXPECT_FALSE(number.readlonufil(missing));
  EXPECT_FALSE(number.readlonufil(dir.path().string()));  // a folder is no lonufil
  // Neither failed read touches the value.
  EXPECT_EQ(number.lowword(), 4711u);
  EXPECT_FALSE(number.writelonufil(nowhere));
  EXPECT_EQ(sink.entries(), (Entries{{"lonufil \n not opened for reading error\n for: " + missing, "News:"},
                                     {"lonufil \n not opened for reading error\n for: " + dir.path().string(),
                                      "News:"},
                                     {"lonufil \n not opened for writing error\n for: " + nowhere, "News:"}}));
  EXPECT_TRUE(dir.entries().empty());
}

TEST(LongnumberFile, ReadingAnEmptyFileKeepsTheValue) {
  RecordingSink sink;
  test::TempDir dir;
  test::write_file(dir.file("empty"), {});
  // Starting at 9 bytes shows the trim. After the empty file is read, 300 = 0x012c still has two
  // value bytes, so size becomes 3.
  longnumber number(9);
  number.setint(300);
  EXPECT_TRUE(number.readlonufil(dir.file("empty")));
  EXPECT_EQ(number.lowword(), 300u);
  EXPECT_EQ(number.size, 3u) << "trimmed";
  EXPECT_EQ(sink.entries(), (Entries{{"warning: longnum of length 0 \ndoes not make sense!", "News:"}}));
}

TEST(LongnumberFile, FileBeyondWhatARecordHoldsIsRefused) {
  RecordingSink sink;
  test::TempDir dir;
  const std::string name = dir.file("huge");
  // A sparse file of 4 GiB: one byte more than a record's size can count.
  const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 1ll << 32), 0);
  ::close(fd);
  longnumber number;
  number.setint(12);
  EXPECT_FALSE(number.readlonufil(name));
  EXPECT_EQ(number.lowword(), 12u);
  EXPECT_EQ(number.size, 8u) << "no allocation for the file";
  EXPECT_EQ(sink.entries(), (Entries{{"lonufil read error\n for: " + name, "News:"}}));
}

TEST(LongnumberFile, WritingReplacesAnExistingFileWhole) {
  test::TempDir dir;
  // The 1000 bytes of 0x33 must not linger past the two written bytes.
  test::write_file(dir.file("n"), Bytes(1000, 0x33));
  longnumber number;
  number.setint(7);
  ASSERT_TRUE(number.writelonufil(dir.file("n")));
  EXPECT_EQ(test::read_file(dir.file("n")), from_hex("07 00"));
}

TEST(LongnumberFile, FailedWriteLeavesNoFileBehind) {
  // The target is a folder: the finished temporary file cannot take its place.
  RecordingSink sink;
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "n");
  test::write_file(dir.path() / "n" / "inside", from_hex("05"));
  longnumber number;
  number.setint(9);
  EXPECT_FALSE(number.writelonufil(dir.file("n")));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"n"}) << "the temporary file is gone";
  // The folder in the way and its content stay as they were.
  EXPECT_EQ(test::read_file(dir.path() / "n" / "inside"), from_hex("05"));
  EXPECT_EQ(sink.entries(), (Entries{{"lonufil write error\n for: " + dir.file("n"), "News:"}}));
}

}  // namespace
}  // namespace mites
