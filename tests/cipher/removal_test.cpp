/*
 * Tests encfiledel and decfiledel, which turn a file into its "_c3" cipher and back under a
 * longnumber key and leave only the result behind. Messages go to whatever RecordingSink is alive,
 * and each test reads them back as text and caption pairs. The first test checks a full round
 * trip. The second checks that a missing file, a wrong key or a zero key make the call fail,
 * report in a fixed wording, and leave the folder as it was.
 */
#include "cipher/removal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/news.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;
using test::write_file;

// Loads raw bytes into the key with frombytes, narrowing the size to the int32 it takes; the keys
// here are a few bytes long.
void set_key(longnumber& key, const Bytes& bytes) {
  ASSERT_TRUE(key.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

TEST(RemovalVariants, EncipherThenDecipherLeavesExactlyThePlainFile) {
  TempDir dir;
  Bytes plain = test::text_bytes("sensitive contents\n");
  write_file(dir.file("note"), plain);
  longnumber key(8);
  set_key(key, {0x11, 0x00, 0x22, 0x00, 0x33});  // zero bytes inside a key are key bytes

  ASSERT_TRUE(encfiledel(dir.file("note"), key));
  // After enciphering, the plain file is gone and only its cipher is left.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"note_c3"});
  std::string path = dir.file("note");
  // decfiledel is handed the plain name and rewrites path to the cipher's name, which the next
  // check confirms.
  ASSERT_TRUE(decfiledel(path, key));
  EXPECT_EQ(path, dir.file("note_c3"));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"note"});
  EXPECT_EQ(read_file(dir.file("note")), plain);
}

TEST(RemovalVariants, FailuresKeepTheSource) {
  TempDir dir;
  // zero gets no bytes; the last block shows both calls refusing it.
  longnumber key(8), other(8), zero(8);
  set_key(key, test::text_bytes("right"));
  set_key(other, test::text_bytes("wrong"));
  {
    // Each block has its own RecordingSink, so entries() is checked against just that block's
    // calls.
    RecordingSink news;
    EXPECT_FALSE(encfiledel(dir.file("missing"), key));
    EXPECT_EQ(news.entries(),
              (std::vector<RecordingSink::Entry>{
                  {"ALERT!!!, error enciphering!!! \n Manual cleaning of sensitive file-fragments mandatory!!",
                   "RED ALERT:"}}));
  }
  write_file(dir.file("f"), test::text_bytes("data"));
  ASSERT_TRUE(encfiledel(dir.file("f"), key));
  {
    RecordingSink news;
    std::string path = dir.file("f");
    // A wrong key gives two messages in this order, the second with the "Grave Problem:" caption.
    EXPECT_FALSE(decfiledel(path, other));
    EXPECT_EQ(news.entries(),
              (std::vector<RecordingSink::Entry>{
                  {"Could not decipher file", "News:"},
                  {"error deciphering, \n cannot proceed! \n cipherfile corrupted?", "Grave Problem:"}}));
  }
  // The failed decipher left the cipher in place and wrote no plain file.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"f_c3"});
  {
    RecordingSink news;
    std::string path = dir.file("f");
    EXPECT_FALSE(decfiledel(path, zero));
    // Enciphering with the zero key is refused as well, even on an existing file; texts() compares
    // only the messages, not their captions.
    EXPECT_FALSE(encfiledel(dir.file("f_c3"), zero));
    EXPECT_EQ(news.texts(),
              std::vector<std::string>(2, "The key is zero: it has no bytes to encipher with. Nothing was changed."));
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"f_c3"});
}

}  // namespace
}  // namespace mites
