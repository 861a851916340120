/*
 * Checks the block stream layer of the cipher: enciphered files are unpacked by hand with a bare
 * dofeistel call to confirm their layout (head bytes in clear, then whole blocks starting with a
 * tag-and-length header and ending with the plain bytes), round trips check deciphering and
 * progress reports, header reading is checked against file sizes, head counts and a wrong format,
 * the header parser against edge texts, and the buffered reader against peeks and reads across its
 * buffer.
 */
#include "cipher/block_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cipher/feistel.h"
#include "common/news.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;

// A block is two halves, 130 bytes.
constexpr std::int32_t half_block = 65;
constexpr std::size_t block = 2 * half_block;
const Bytes raw_key = test::text_bytes("stream key");
// The stretched key is one half block long, 65 's' bytes.
const Bytes stretched_key = test::text_bytes(std::string(half_block, 's'));

// The tests encipher with 4 rounds and decipher with -4, the same value unpack_by_hand passes to
// dofeistel.
FeistelSetup key_for(int rounds) {
  return {half_block, static_cast<std::int32_t>(raw_key.size()), raw_key.data(), rounds, 2,
          half_block, stretched_key.data()};
}

// A format: its tag, whether a zero byte follows the header, and whether blocks are chained.
struct FormatCase {
  const char* name;
  StreamFormat format;
};
const FormatCase formats[] = {
    {"c3 chained", {"si3:", false, true}},
    {"c3 unchained", {"si3:", false, false}},
    {"hybrid", {"siz:", true, false}},
};

// The plain stream of a cipher file, deciphered block by block with dofeistel
// as the format lays it out, without the engine.
Bytes unpack_by_hand(const Bytes& cipher, const StreamFormat& format) {
  // Sized like the cipher; a partial block at the end is not deciphered and stays zero.
  Bytes stream(cipher.size());
  for (std::size_t b = 0; b < cipher.size() / block; ++b) {
    dofeistel(block, static_cast<std::int32_t>(raw_key.size()), cipher.data() + block * b,
              stream.data() + block * b, raw_key.data(), -4, 2, half_block, stretched_key.data());
    // In a chained format, each block after the first is XORed with the previous cipher block, so
    // stream block 1 = D(c1) xor c0, and block 0 is D(c0) alone.
    if (format.chained && b > 0) {
      for (std::size_t k = 0; k < block; ++k) stream[block * b + k] ^= cipher[block * (b - 1) + k];
    }
  }
  return stream;
}

// Lengths around the header room and the 512-block batches.
const std::size_t lengths[] = {0, 80, 81, 512 * block - 50, 512 * block - 49, 1025 * block + 3};

TEST(BlockStream, EnciphersEveryFormatAsItIsLaidOut) {
  TempDir dir;
  std::mt19937_64 generator(11);
  for (const FormatCase& c : formats) {
    for (std::size_t length : lengths) {
      SCOPED_TRACE(testing::Message() << c.name << ", L = " << length);
      const Bytes plain = test::random_bytes(generator, length);
      test::write_file(dir.file("plain"), plain);
      const Bytes head = test::text_bytes("head");
      InputFile input;
      ASSERT_TRUE(input.open(dir.file("plain")));
      AtomicOutput output;
      ASSERT_TRUE(output.open(dir.file("cipher")));
      // The head bytes go before the stream in clear, as the next check shows.
      ASSERT_EQ(encipher_stream(input, output, c.format, key_for(4), head.data(), head.size(), {}), Outcome::done());
      ASSERT_TRUE(output.commit());

      const Bytes file = test::read_file(dir.file("cipher"));
      ASSERT_EQ(Bytes(file.begin(), file.begin() + 4), head);
      const Bytes stream = unpack_by_hand(Bytes(file.begin() + 4, file.end()), c.format);
      // The stream holds 50 bytes more than the plain data, rounded up to whole blocks: L = 80
      // fills one 130-byte block exactly, L = 81 needs two, and L = 0 still gives one.
      const std::size_t blocks = (length + 50 + block - 1) / block;
      ASSERT_EQ(stream.size(), blocks * block);
      // Tag, decimal length and a space, plus a zero byte in the hybrid format, e.g. "siz:80 "
      // followed by a zero.
      std::string header = std::string(c.format.tag) + std::to_string(length) + " ";
      if (c.format.zero_after_header) header.push_back('\0');
      EXPECT_EQ(std::string(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
      // The plain bytes fill the end of the stream, so any padding lies between the header and
      // them.
      EXPECT_EQ(Bytes(stream.end() - static_cast<std::ptrdiff_t>(length), stream.end()), plain);
    }
  }
}

TEST(BlockStream, DeciphersEveryFormatAndReportsProgressAfterEachBatch) {
  TempDir dir;
  std::mt19937_64 generator(12);
  for (const FormatCase& c : formats) {
    for (std::size_t length : lengths) {
      SCOPED_TRACE(testing::Message() << c.name << ", L = " << length);
      const Bytes plain = test::random_bytes(generator, length);
      test::write_file(dir.file("plain"), plain);
      {
        InputFile input;
        ASSERT_TRUE(input.open(dir.file("plain")));
        AtomicOutput output;
        ASSERT_TRUE(output.open(dir.file("cipher")));
        // No head this time, so read_header below is given a head count of 0.
        ASSERT_EQ(encipher_stream(input, output, c.format, key_for(4), nullptr, 0, {}), Outcome::done());
        ASSERT_TRUE(output.commit());
      }
      InputFile input;
      ASSERT_TRUE(input.open(dir.file("cipher")));
      StreamReader reader(input);
      StreamDecipher stream(reader, c.format, key_for(-4));
      const auto size = std::filesystem::file_size(dir.file("cipher"));
      ASSERT_EQ(stream.read_header(size, 0), Outcome::done());
      std::vector<std::uint64_t> seen;
      AtomicOutput output;
      ASSERT_TRUE(output.open(dir.file("restored")));
      ASSERT_EQ(stream.write_plain(output,
                                   [&](std::uint64_t done, std::uint64_t total) {
                                     EXPECT_EQ(total, length);
                                     seen.push_back(done);
                                     return true;
                                   }),
                Outcome::done());
      ASSERT_TRUE(output.commit());
      EXPECT_EQ(test::read_file(dir.file("restored")), plain);
      // after the first block, then after each batch of 512 blocks
      const std::size_t blocks = size / block;
      // One report after the first block, then one per batch of up to 512 of the rest: L =
      // 1025·130 + 3 needs 1026 blocks, giving 1 + ceil(1025 / 512) = 4 reports; L = 0 has one
      // block and one report.
      EXPECT_EQ(seen.size(), 1 + (blocks - 1 + 511) / 512);
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
      // is_sorted allows repeated values, and the last report equals the whole length.
      EXPECT_EQ(seen.back(), length);
    }
  }
}

// 5000 plain bytes need ceil(5050 / 130) = 39 blocks, so the cipher file is 5070 bytes.
TEST(BlockStream, TheHeaderMustAnnounceBlocksThatAreThere) {
  TempDir dir;
  const Bytes plain(5000, 'p');
  test::write_file(dir.file("plain"), plain);
  const StreamFormat format{"siz:", true, false};
  {
    InputFile input;
    ASSERT_TRUE(input.open(dir.file("plain")));
    AtomicOutput output;
    ASSERT_TRUE(output.open(dir.file("cipher")));
    ASSERT_EQ(encipher_stream(input, output, format, key_for(4), nullptr, 0, {}), Outcome::done());
    ASSERT_TRUE(output.commit());
  }
  const auto size = std::filesystem::file_size(dir.file("cipher"));
  struct Case {
    std::uint64_t file_size, head;
    Failure failure;
  };
  // The blocks after head bytes must fit the file; the length alone must too.
  const Case cases[] = {{size, 0, Failure::none},
                        {size + 3, 3, Failure::none},
                        {size, 1, Failure::truncated},
                        {size - 1, 0, Failure::truncated},
                        {4999, 0, Failure::truncated}};
  // 5070 bytes with head 0 fit; 5073 with head 3 fit because the head is counted off first; head 1
  // or one byte less leaves a block short; 4999 bytes cannot hold the 5000 the header announces.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file_size << " bytes, head " << c.head);
    RecordingSink news;
    InputFile input;
    ASSERT_TRUE(input.open(dir.file("cipher")));
    StreamReader reader(input);
    StreamDecipher stream(reader, format, key_for(-4));
    EXPECT_EQ(stream.read_header(c.file_size, c.head).failure, c.failure);
    // A failure leaves exactly one news text, a success none.
    EXPECT_EQ(news.texts().size(), c.failure == Failure::none ? 0u : 1u);
  }
  // The other format's tag under the same key is no header.
  RecordingSink news;
  InputFile input;
  ASSERT_TRUE(input.open(dir.file("cipher")));
  StreamReader reader(input);
  StreamDecipher stream(reader, StreamFormat{"si3:", false, false}, key_for(-4));
  EXPECT_EQ(stream.read_header(size, 0), Outcome::failed(Failure::wrong_key));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"Could not decipher file"});
}

TEST(BlockStream, HeaderParsing) {
  struct Case {
    const char* text;
    const char* tag;
    std::optional<std::int64_t> length;
  };
  // Blanks and '+' may come between tag and digits; "-0" reads as 0 but "-1" is refused; no
  // digits, a wrong tag or text shorter than the tag give nothing; INT64_MAX is read but one more
  // overflows and is refused.
  const Case cases[] = {
      {"si3:12 rest", "si3:", 12},
      {"siz:0 \0", "siz:", 0},
      {"si3: \t\n+7x", "si3:", 7},
      {"si3:-0 ", "si3:", 0},
      {"si3:-1 ", "si3:", std::nullopt},
      {"si3: ", "si3:", std::nullopt},
      {"si3:+", "si3:", std::nullopt},
      {"siz:12 ", "si3:", std::nullopt},
      {"si3:9223372036854775807", "si3:", INT64_MAX},
      {"si3:9223372036854775808", "si3:", std::nullopt},
      {"si", "si3:", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto* bytes = reinterpret_cast<const byte*>(c.text);
    // strlen stops at the embedded zero, so the second case passes only "siz:0 ".
    EXPECT_EQ(parse_stream_header(bytes, std::strlen(c.text), c.tag), c.length);
  }
  // Digits beyond the block do not count.
  const auto* cut = reinterpret_cast<const byte*>("si3:123456");
  // Only "si3:12" is inside the 6 bytes, giving 12; this case and the INT64_MAX one show that no
  // closing space is needed.
  EXPECT_EQ(parse_stream_header(cut, 6, "si3:"), 12);
}

// The reads add up to 1 + 3·chunk + 494 bytes against a file of 3·chunk + 100, so the last read of
// 500 returns only the remaining 106.
TEST(BlockStream, ReaderGivesTheFileInOrderThroughPeeksSmallAndLargeReads) {
  TempDir dir;
  std::mt19937_64 generator(13);
  const Bytes file = test::random_bytes(generator, 3 * file_chunk_size + 100);
  test::write_file(dir.file("f"), file);
  InputFile input;
  ASSERT_TRUE(input.open(dir.file("f")));
  StreamReader reader(input);
  Bytes got;
  // peek does not consume: next returns the same first byte.
  ASSERT_EQ(reader.peek(), file[0]);
  got.push_back(*reader.next());
  // A read across the buffer's end, a read larger than the buffer, and one past the end of the file.
  for (std::size_t size : {file_chunk_size, 2 * file_chunk_size - 7, std::size_t{500}}) {
    Bytes part(size);
    const std::size_t read = reader.read(part.data(), size);
    got.insert(got.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(read));
  }
  EXPECT_EQ(got, file);
  EXPECT_EQ(reader.peek(), std::nullopt);
  // Reaching the end is not a failure, yet shortfall() after the short last read gives a
  // read_error outcome.
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.shortfall(), Outcome::failed(Failure::read_error));
}

}  // namespace
}  // namespace mites
