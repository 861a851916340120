/*
 * Tests encfile and decfile, which write a file as name_c3 in chained 130-byte Feistel blocks and
 * read it back. Thin wrappers supply the shared settings. The layout is checked independently:
 * unpack_by_hand and LiteralC3 rebuild it from dofeistel or the literal reference. A checked-in
 * golden file must decipher to, and re-encipher from, exactly that layout. Further tests cover
 * chaining effects, random filler, wrong keys, truncated or padded files, impossible header
 * lengths, output naming, long paths, refused arguments and cancellation through the progress
 * callback. TempDir listings show that failures leave no new or changed files.
 */
#include "cipher/file_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "cipher/feistel.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "literal/reference_mixers.h"
#include "mix/keyed.h"
#include "support/golden.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::read_file;
using test::TempDir;
using test::write_file;

const std::string default_key = "Kistop";

// Uses the settings from cipher_settings.h; without a progress function an empty one is passed.
bool encipher(const std::string& path, const std::string& key, const ProgressFn& progress = {}) {
  return encfile(path, reinterpret_cast<const byte*>(key.data()), static_cast<std::int32_t>(key.size()),
                 rounds, mixcount, half, chained, progress);
}

bool decipher(const std::string& path, const std::string& key, const ProgressFn& progress = {}) {
  return decfile(path, reinterpret_cast<const byte*>(key.data()), static_cast<std::int32_t>(key.size()),
                 rounds, mixcount, half, chained, progress);
}

// Deciphers a whole cipher file by hand, block by block, as the format lays it
// out, and returns the header text and the file bytes it carries.
struct Unpacked {
  std::string header;
  Bytes data;
};

// Reverses the layout by hand. The key is stretched to 65 bytes with 6 iterations. Each 130-byte
// block runs -4 rounds with mix count 2, then every block after the first is XORed with the
// previous cipher block. The header ends at the first space within the first 30 bytes. The number
// after the 4-byte "si3:" prefix says how many bytes at the very end of the stream are file data.
Unpacked unpack_by_hand(const Bytes& cipher, const std::string& key) {
  const auto* raw = reinterpret_cast<const byte*>(key.data());
  auto klen = static_cast<std::int32_t>(key.size());
  auto stretched = bytmixmalloc(klen, raw, 6, 65);
  EXPECT_TRUE(stretched.has_value());
  Bytes stream(cipher.size());
  // Only whole blocks are read; a trailing partial block is ignored.
  for (std::size_t b = 0; b < cipher.size() / 130; ++b) {
    dofeistel(130, klen, cipher.data() + 130 * b, stream.data() + 130 * b, raw, -4, 2, 65, stretched->data());
    if (b > 0) {
      for (std::size_t k = 0; k < 130; ++k) stream[130 * b + k] ^= cipher[130 * (b - 1) + k];
    }
  }
  std::size_t space = std::string(stream.begin(), stream.begin() + 30).find(' ');
  Unpacked result;
  result.header.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(space + 1));
  // substr(4) skips "si3:", and stoul stops at the trailing space.
  std::size_t length = std::stoul(result.header.substr(4));
  result.data.assign(stream.end() - static_cast<std::ptrdiff_t>(length), stream.end());
  return result;
}

TEST(FileCipher, CipherSizesFollowTheLayout) {
  TempDir dir;
  std::mt19937_64 generator(1);
  // The header and filler take 50 bytes ahead of the data, so L=80 fills one block exactly and
  // L=81 needs two. Likewise 210 fills two blocks (260 bytes) and 211 needs three (390); an empty
  // file still takes one block.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 130}, {80, 130}, {81, 260}, {210, 260}, {211, 390}};
  for (auto [length, cipher_size] : cases) {
    std::string path = dir.file("plain" + std::to_string(length));
    Bytes plain = test::random_bytes(generator, length);
    write_file(path, plain);
    ASSERT_TRUE(encipher(path, default_key));
    Bytes cipher = read_file(path + "_c3");
    EXPECT_EQ(cipher.size(), cipher_size) << "L = " << length;
    Unpacked unpacked = unpack_by_hand(cipher, default_key);
    EXPECT_EQ(unpacked.header, "si3:" + std::to_string(length) + " ");
    EXPECT_EQ(unpacked.data, plain) << "L = " << length;
  }
}

TEST(FileCipher, RoundTripsAcrossBlockBoundaries) {
  TempDir dir;
  std::mt19937_64 generator(2);
  // The lengths sit on either side of block boundaries. Both 512*130-50 and 512*130+80 fill whole
  // blocks once the 50 leading bytes are added (512 and 513 blocks); the last length is a
  // multi-megabyte file.
  const std::size_t lengths[] = {0, 1, 49, 50, 79, 80, 81, 129, 130, 131, 209, 210, 211,
                                 512 * 130 - 51, 512 * 130 - 50, 512 * 130 + 80, 3 * 1024 * 1024 + 17};
  for (std::size_t length : lengths) {
    std::string path = dir.file("file.bin");
    Bytes plain = test::random_bytes(generator, length);
    write_file(path, plain);
    ASSERT_TRUE(encipher(path, "a longer key with some bytes \xc3\xa9"));
    // The plain file is removed, so decipher must create it again.
    std::filesystem::remove(path);
    ASSERT_TRUE(decipher(path + "_c3", "a longer key with some bytes \xc3\xa9"));
    EXPECT_EQ(read_file(path), plain) << "L = " << length;
  }
  // Only the plain file and its cipher remain, so neither direction leaves other files behind.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"file.bin", "file.bin_c3"}));
}

// The "_c3" format written out plainly, over the literal mixers and the
// literal Feistel transform: blocks of B = 130 bytes, chained; block i is the
// Feistel transform (4 rounds, 2 mix iterations) of plain block i XOR cipher
// block i-1, under the raw key and the key stretched to 65 bytes with 6
// iterations. The plain blocks are the stream "si3:L " (no terminating zero),
// filler, and the file's L bytes ending exactly at the end of the last block,
// nb = ceil((L + 50) / 130) blocks.
struct LiteralC3 {
  Bytes key;
  Bytes stretched;

  // The key is stretched with the reference form and copied into a plain vector; if stretching
  // fails, stretched stays empty and the expectation reports it.
  explicit LiteralC3(const Bytes& raw) : key(raw) {
    std::optional<SecretBytes> made = reference::bytmixmalloc(klen(), key.data(), 6, 65);
    EXPECT_TRUE(made.has_value());
    if (made) stretched.assign(made->data(), made->data() + made->size());
  }
  std::int32_t klen() const { return static_cast<std::int32_t>(key.size()); }
  Bytes feistel(const byte* block, int rounds) const {
    Bytes out(130);
    EXPECT_TRUE(reference::dofeistel(130, klen(), block, out.data(), key.data(), rounds, 2, 65, stretched.data()));
    return out;
  }
  Bytes encipher(const Bytes& stream) const {
    Bytes cipher;
    Bytes previous(130, 0);  // block 0 is combined with nothing: XOR with zeros
    for (std::size_t at = 0; at < stream.size(); at += 130) {
      const auto start = stream.begin() + static_cast<std::ptrdiff_t>(at);
      Bytes block(start, start + 130);
      for (std::size_t k = 0; k < 130; ++k) block[k] ^= previous[k];
      // The transformed block is both output and the chaining value for the next block.
      previous = feistel(block.data(), 4);
      cipher.insert(cipher.end(), previous.begin(), previous.end());
    }
    return cipher;
  }
  // Each block is transformed back and then XORed with the previous block of the cipher input, not
  // of the output.
  Bytes decipher(const Bytes& cipher) const {
    Bytes stream;
    for (std::size_t at = 0; at < cipher.size(); at += 130) {
      Bytes block = feistel(cipher.data() + at, -4);
      if (at > 0) {
        for (std::size_t k = 0; k < 130; ++k) block[k] ^= cipher[at - 130 + k];
      }
      stream.insert(stream.end(), block.begin(), block.end());
    }
    return stream;
  }
};

// The checked-in golden file proves the format, not only today's library:
// deciphered by the literal form it is exactly the plain layout (header,
// filler, golden.txt at the end), and that layout, written out here from the
// header text, golden.txt and the filler, enciphers to the file byte for
// byte. The filler is random by design: it is the one part taken from the
// file, and what it holds is not proven, only where it lies.
TEST(FileCipher, GoldenFileIsTheLiteralLayoutEnciphered) {
  const Bytes cipher = test::golden::bytes(test::golden::enciphered);
  const Bytes plain = test::golden::bytes(test::golden::plain);
  const LiteralC3 literal(test::golden::bytes(test::golden::cipher_key));

  const std::string header = "si3:" + std::to_string(plain.size()) + " ";
  // This is ceil((L + 50) / 130); for L=81 it gives (81+50+129)/130 = 2.
  const std::size_t blocks = (plain.size() + 50 + 129) / 130;
  ASSERT_EQ(cipher.size(), 130 * blocks);
  // The data ends exactly at the end of the last block, so it starts at the cipher length minus L.
  const std::size_t data_start = cipher.size() - plain.size();
  ASSERT_GE(data_start, header.size());

  const Bytes stream = literal.decipher(cipher);
  EXPECT_EQ(std::string(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  EXPECT_EQ(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(data_start), stream.end()), plain);

  // Rebuilds the plain stream from header, filler and data; the filler is copied from the
  // deciphered stream because it cannot be predicted.
  Bytes layout = test::text_bytes(header);
  layout.insert(layout.end(), stream.begin() + static_cast<std::ptrdiff_t>(header.size()),
                stream.begin() + static_cast<std::ptrdiff_t>(data_start));
  layout.insert(layout.end(), plain.begin(), plain.end());
  EXPECT_EQ(literal.encipher(layout), cipher);
}

// Goes through the library's decfile. The copy is named golden.txt_c3 so that the output lands as
// golden.txt in the same folder.
TEST(FileCipher, DeciphersTheCheckedInGoldenFile) {
  TempDir dir;
  std::string cipher = dir.file("golden.txt_c3");
  std::filesystem::copy_file(MITES_TEST_DATA "/golden/golden.txt_c3", cipher);
  Bytes key_bytes = read_file(MITES_TEST_DATA "/golden/key.txt");
  // The key file's bytes are used exactly as read.
  std::string key(key_bytes.begin(), key_bytes.end());
  ASSERT_TRUE(decipher(cipher, key));
  EXPECT_EQ(read_file(dir.file("golden.txt")), read_file(MITES_TEST_DATA "/golden/golden.txt"));
}

// Enciphers the same 1000 'x' bytes twice; every cipher block must differ between the two runs,
// even blocks that hold only repeated data, and the result must still decipher.
TEST(FileCipher, FillerMakesEveryCipherBlockDifferent) {
  TempDir dir;
  std::string path = dir.file("same.txt");
  Bytes plain(1000, 'x');
  write_file(path, plain);
  ASSERT_TRUE(encipher(path, default_key));
  Bytes first = read_file(path + "_c3");
  ASSERT_TRUE(encipher(path, default_key));
  Bytes second = read_file(path + "_c3");
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t b = 0; b < first.size() / 130; ++b) {
    EXPECT_NE(Bytes(first.begin() + 130 * b, first.begin() + 130 * (b + 1)),
              Bytes(second.begin() + 130 * b, second.begin() + 130 * (b + 1)))
        << "block " << b;
  }
  ASSERT_TRUE(decipher(path + "_c3", default_key));
  EXPECT_EQ(read_file(path), plain);
}

TEST(FileCipher, ChangedCipherByteGarblesItsBlockAndFlipsTheNext) {
  TempDir dir;
  std::string path = dir.file("p");
  std::mt19937_64 generator(3);
  // 130*5 - 50 = 600 bytes give five blocks, with the data starting at stream byte 50.
  Bytes plain = test::random_bytes(generator, 130 * 5 - 50);  // five blocks, data from byte 50
  write_file(path, plain);
  ASSERT_TRUE(encipher(path, default_key));
  Bytes cipher = read_file(path + "_c3");
  ASSERT_EQ(cipher.size(), 650u);
  const std::size_t block = 2, offset = 17;
  // Flipping bit 0x20 of byte 17 in cipher block 2 garbles all of plain block 2. It also flips the
  // same bit at offset 17 of plain block 3, because block 3 is XORed with cipher block 2 after its
  // Feistel step; blocks 1 and 4 stay intact.
  cipher[130 * block + offset] ^= 0x20;
  write_file(path + "_c3", cipher);
  ASSERT_TRUE(decipher(path + "_c3", default_key));
  Bytes garbled = read_file(path);
  ASSERT_EQ(garbled.size(), plain.size());
  // plain byte at stream position p sits at file offset p - 50
  auto at = [](std::size_t b, std::size_t k) { return 130 * b + k - 50; };
  // Block 0 is skipped: it holds only header and filler, and at(0, 0) would fall before the file's
  // start.
  for (std::size_t b = 1; b < 5; ++b) {
    Bytes got(garbled.begin() + at(b, 0), garbled.begin() + at(b, 130));
    Bytes want(plain.begin() + at(b, 0), plain.begin() + at(b, 130));
    if (b == block) {
      EXPECT_NE(got, want);
    } else if (b == block + 1) {
      for (std::size_t k = 0; k < 130; ++k) {
        EXPECT_EQ(got[k], k == offset ? (want[k] ^ 0x20) : want[k]) << "byte " << k;
      }
    } else {
      EXPECT_EQ(got, want) << "block " << b;
    }
  }

  RecordingSink news;
  cipher = read_file(path + "_c3");
  // A change in block 0 garbles the header, so decipher fails and creates no plain file.
  cipher[3] ^= 1;
  write_file(path + "_c3", cipher);
  std::filesystem::remove(path);
  EXPECT_FALSE(decipher(path + "_c3", default_key));
  EXPECT_EQ(news.texts(), std::vector<std::string>{"Could not decipher file"});
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FileCipher, WrongKeyWritesNothingAndKeepsExistingFiles) {
  TempDir dir;
  std::string path = dir.file("secret.txt");
  write_file(path, test::text_bytes("the first content"));
  ASSERT_TRUE(encipher(path, default_key));
  write_file(path, test::text_bytes("a newer plain file that must survive"));

  RecordingSink news;
  // The key differs only in its last letter; decipher fails, reports under the "News:" caption,
  // and leaves the newer plain file as it is.
  EXPECT_FALSE(decipher(path + "_c3", "Kistoq"));
  EXPECT_EQ(news.entries(), (std::vector<RecordingSink::Entry>{{"Could not decipher file", "News:"}}));
  EXPECT_EQ(read_file(path), test::text_bytes("a newer plain file that must survive"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"secret.txt", "secret.txt_c3"}));
}

TEST(FileCipher, TruncatedOrOverlongCipherFiles) {
  TempDir dir;
  std::string path = dir.file("data");
  std::mt19937_64 generator(4);
  Bytes plain = test::random_bytes(generator, 1000);
  write_file(path, plain);
  ASSERT_TRUE(encipher(path, default_key));
  Bytes cipher = read_file(path + "_c3");
  std::filesystem::remove(path);

  // bytes beyond the blocks the header announces are ignored
  Bytes longer = cipher;
  // 77 extra bytes follow the last block the header announces.
  longer.insert(longer.end(), 77, 0x42);
  write_file(path + "_c3", longer);
  ASSERT_TRUE(decipher(path + "_c3", default_key));
  EXPECT_EQ(read_file(path), plain);

  // a file shorter than its header announces fails and leaves the plain file alone
  write_file(path, test::text_bytes("keep me"));
  // 1000 bytes take 9 blocks (1170 bytes). Cutting 1 byte, one block or all but one block leaves
  // the header readable but the data short.
  for (std::size_t cut : {std::size_t{1}, std::size_t{130}, cipher.size() - 130}) {
    RecordingSink news;
    write_file(path + "_c3", Bytes(cipher.begin(), cipher.end() - static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(decipher(path + "_c3", default_key)) << "cut " << cut;
    ASSERT_EQ(news.texts().size(), 1u);
    EXPECT_EQ(news.texts()[0], "Could not decipher file: it is shorter than its header says (truncated?)");
    EXPECT_EQ(read_file(path), test::text_bytes("keep me"));
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"data", "data_c3"}));
}

// Builds a one-block cipher file whose first block carries the given header.
void write_cipher_with_header(const std::string& path, const std::string& header, const std::string& key) {
  // The rest of the block is spaces, so the header ends at its own space.
  Bytes block(130, ' ');
  std::memcpy(block.data(), header.data(), header.size());
  const auto* raw = reinterpret_cast<const byte*>(key.data());
  auto klen = static_cast<std::int32_t>(key.size());
  auto stretched = bytmixmalloc(klen, raw, 6, 65);
  ASSERT_TRUE(stretched.has_value());
  Bytes cipher(130);
  // Enciphered as a first block: 4 rounds and no chaining XOR.
  ASSERT_TRUE(dofeistel(130, klen, block.data(), cipher.data(), raw, 4, 2, 65, stretched->data()));
  write_file(path, cipher);
}

// A negative length, one too large for any integer, a non-number, and 100000 bytes announced in a
// one-block file must each fail with its own message and without creating h.
TEST(FileCipher, HeaderLengthsThatCannotBeReal) {
  TempDir dir;
  struct {
    const char* header;
    const char* message;
  } cases[] = {
      {"si3:-5 ", "Could not decipher file"},
      {"si3:99999999999999999999999 ", "Could not decipher file"},
      {"si3:x ", "Could not decipher file"},
      {"si3:100000 ", "Could not decipher file: it is shorter than its header says (truncated?)"},
  };
  for (const auto& c : cases) {
    RecordingSink news;
    std::string path = dir.file("h_c3");
    write_cipher_with_header(path, c.header, default_key);
    EXPECT_FALSE(decipher(path, default_key)) << c.header;
    EXPECT_EQ(news.texts(), std::vector<std::string>{c.message}) << c.header;
    EXPECT_FALSE(std::filesystem::exists(dir.file("h"))) << c.header;
  }
  // white space and a sign before the digits are part of a valid header
  write_cipher_with_header(dir.file("w_c3"), "si3: +0 ", default_key);
  EXPECT_TRUE(decipher(dir.file("w_c3"), default_key));
  // The output name is the cipher name without "_c3", so w_c3 yields w, here empty.
  EXPECT_EQ(read_file(dir.file("w")).size(), 0u);
}

// The last three bytes are dropped whatever they are, so copy.xyz becomes "copy.".
TEST(FileCipher, DecipherWritesTheNameWithoutItsLastThreeBytes) {
  TempDir dir;
  std::string path = dir.file("report.pdf");
  write_file(path, test::text_bytes("pdf bytes"));
  ASSERT_TRUE(encipher(path, default_key));
  std::filesystem::rename(path + "_c3", dir.file("copy.xyz"));
  ASSERT_TRUE(decipher(dir.file("copy.xyz"), default_key));
  EXPECT_EQ(read_file(dir.file("copy.")), test::text_bytes("pdf bytes"));
}

TEST(FileCipher, RefusalsTouchNothing) {
  TempDir dir;
  std::string path = dir.file("f");
  write_file(path, test::text_bytes("content"));
  {
    RecordingSink news;
    // An empty key is refused with a prompt, before any file is touched.
    EXPECT_FALSE(encipher(path, ""));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"The key is empty: please enter a key."});
  }
  EXPECT_FALSE(encipher(dir.file("missing"), default_key));
  // A half length of 25, unlike the shared setting, is refused.
  EXPECT_FALSE(encfile(path, reinterpret_cast<const byte*>("k"), 1, 4, 2, 25, 1));
  // The name "ab" is refused.
  EXPECT_FALSE(decipher("ab", default_key));
  write_file(path + "_c3", Bytes(130, 1));
  {
    RecordingSink news;
    EXPECT_FALSE(decipher(path + "_c3", ""));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"The key is empty: please enter a key."});
  }
  // "_c3" makes a name of 253 bytes one that no file system here takes.
  const std::string long_name(253, 'n');
  write_file(dir.file(long_name), test::text_bytes("x"));
  EXPECT_FALSE(encipher(dir.file(long_name), default_key));
  // No refusal left a file behind; f_c3 is the one written above.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "f_c3", long_name}));
}

// A path is no longer limited to the 196 bytes the window's path field once
// held; every name up to the file system's limit works, also in deep folders.
TEST(FileCipher, LongNamesAndPathsRoundTrip) {
  // Path lengths of 197 and 600 bytes, with names up to 252 bytes, so that the "_c3" name reaches
  // 255.
  for (const auto& [length, name_length] : {std::pair<std::size_t, std::size_t>{197, 100}, {600, 100}, {600, 252}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes, a name of " + std::to_string(name_length));
    TempDir dir;
    const std::string path = dir.deep_path(length, name_length);
    write_file(path, test::text_bytes("deep content"));
    ASSERT_TRUE(encipher(path, default_key));
    std::filesystem::remove(path);
    ASSERT_TRUE(decipher(path + "_c3", default_key));
    EXPECT_EQ(read_file(path), test::text_bytes("deep content"));
  }
}

TEST(FileCipher, CancelledWorkLeavesNoOutput) {
  TempDir dir;
  std::string path = dir.file("big");
  std::mt19937_64 generator(5);
  Bytes plain = test::random_bytes(generator, 300000);
  write_file(path, plain);
  std::uint64_t last_done = 0, last_total = 0;
  int calls = 0;
  // The callback receives bytes done and total and returns whether to go on; returning false on
  // its second call cancels.
  auto stop_at_second = [&](std::uint64_t done, std::uint64_t total) {
    last_done = done;
    last_total = total;
    return ++calls < 2;
  };
  // The cancelled encipher fails and leaves only the plain file.
  EXPECT_FALSE(encipher(path, default_key, stop_at_second));
  EXPECT_EQ(calls, 2);
  // The total reported is the plain file's length.
  EXPECT_EQ(last_total, plain.size());
  EXPECT_GT(last_done, 0u);
  EXPECT_LT(last_done, plain.size());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"big"});

  std::uint64_t final_done = 0;
  ASSERT_TRUE(encipher(path, default_key, [&](std::uint64_t done, std::uint64_t) {
    final_done = done;
    return true;
  }));
  // A run that completes reports the full length in its last call.
  EXPECT_EQ(final_done, plain.size());
  std::filesystem::remove(path);
  // The counter is reset so that decipher is also stopped at its second report; cancelled, it
  // leaves no partial plain file.
  calls = 0;
  EXPECT_FALSE(decipher(path + "_c3", default_key, stop_at_second));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"big_c3"});
}

}  // namespace
}  // namespace mites
