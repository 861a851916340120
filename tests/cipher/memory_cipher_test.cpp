/*
 * Checks that enciphering and deciphering in memory agree with the file engines. Bytes from
 * encipher_bytes, written to a "_c3" file, are restored by decfile, and a file written by encfile
 * is restored by decipher_bytes, for each size around the block edges. Each refusal is checked for
 * its Failure and for leaving the output buffer's earlier bytes in place. A last test shows that
 * two encipherings of the same bytes differ.
 */
#include "cipher/memory_cipher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;

const Bytes the_key = test::text_bytes("memory key");

// Seeding the generator with the size gives each size the same plain bytes on every run, so a
// failure repeats.
Bytes plain_of(std::size_t size) {
  std::mt19937_64 generator(size);
  return test::random_bytes(generator, size);
}

// Copies the secret's bytes into a plain Bytes so that they can be compared with EXPECT_EQ.
Bytes bytes_of(const SecretBytes& secret) { return Bytes(secret.data(), secret.data() + secret.size()); }

// The sizes around the block edges: the header and filler take at least 50
// bytes of the first 130-byte block.
const std::size_t sizes[] = {0, 1, 79, 80, 81, 130, 210, 211, 1000};

// What encipher_bytes makes is a "_c3" file: decfile takes it back.
TEST(MemoryCipher, EncipheredBytesAreAC3FileOfThePlainBytes) {
  TempDir dir;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const Bytes plain = plain_of(size);
    std::optional<std::vector<byte>> sealed =
        encipher_bytes(plain.data(), plain.size(), the_key.data(), static_cast<std::int32_t>(the_key.size()));
    ASSERT_TRUE(sealed);
    // A cipher is a whole number of blocks of 2 * half bytes, even when there are no plain bytes.
    EXPECT_EQ(sealed->size() % (2 * half), 0u);
    // Named m_c3 so that decfile writes the plain bytes back as m.
    test::write_file(dir.file("m_c3"), Bytes(sealed->begin(), sealed->end()));
    // decfile takes the cipher settings one by one rather than as a settings struct.
    ASSERT_TRUE(decfile(dir.file("m_c3"), the_key.data(), static_cast<std::int32_t>(the_key.size()), rounds,
                        mixcount, half, chained));
    EXPECT_EQ(test::read_file(dir.file("m")), plain);
  }
}

// And what encfile writes, decipher_bytes reads.
TEST(MemoryCipher, DecipheredBytesOfAC3FileAreItsPlainFile) {
  TempDir dir;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const Bytes plain = plain_of(size);
    test::write_file(dir.file("f"), plain);
    ASSERT_TRUE(encfile(dir.file("f"), the_key.data(), static_cast<std::int32_t>(the_key.size()), rounds, mixcount,
                        half, chained));
    const Bytes cipher = test::read_file(dir.file("f_c3"));
    SecretBytes got;
    ASSERT_TRUE(decipher_bytes(cipher.data(), cipher.size(), the_key.data(),
                               static_cast<std::int32_t>(the_key.size()), got)
                    .ok());
    EXPECT_EQ(bytes_of(got), plain);
  }
}

TEST(MemoryCipher, AWrongKeyOrDamagedBytesAreRefusedAndLeaveThePlainBufferAlone) {
  const Bytes plain = plain_of(500);
  const Bytes other_key = test::text_bytes("memory kez");
  std::optional<std::vector<byte>> sealed =
      encipher_bytes(plain.data(), plain.size(), the_key.data(), static_cast<std::int32_t>(the_key.size()));
  ASSERT_TRUE(sealed);
  const Bytes whole(sealed->begin(), sealed->end());
  // One block as a cipher counts them: cutting one off gives truncated, while adding a copy of the
  // last block or cutting off a single byte gives not_enciphered.
  const std::size_t block = 2 * half;
  struct Case {
    std::string what;
    Bytes cipher;
    Bytes key;
    Failure failure;
  };
  const std::vector<Case> cases = {
      {"another key", whole, other_key, Failure::wrong_key},
      {"no key", whole, {}, Failure::empty_key},
      {"a block short", Bytes(whole.begin(), whole.end() - block), the_key, Failure::truncated},
      {"a block more", [&] { Bytes more = whole; more.insert(more.end(), whole.end() - block, whole.end()); return more; }(),
       the_key, Failure::not_enciphered},
      {"a byte short", Bytes(whole.begin(), whole.end() - 1), the_key, Failure::not_enciphered},
      {"nothing", {}, the_key, Failure::not_enciphered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nine bytes of known text, which a refusal must neither clear nor overwrite.
    SecretBytes got(test::text_bytes("untouched").data(), 9);
    // An empty key is passed as a null pointer with length 0.
    const Outcome outcome = decipher_bytes(c.cipher.data(), c.cipher.size(), c.key.empty() ? nullptr : c.key.data(),
                                           static_cast<std::int32_t>(c.key.size()), got);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(bytes_of(got), test::text_bytes("untouched"));
  }
}

// The filler is random: the same bytes under the same key never give the same cipher.
TEST(MemoryCipher, TheSameBytesEncipherDifferentlyEachTime) {
  const Bytes plain = plain_of(100);
  auto once = [&] {
    return *encipher_bytes(plain.data(), plain.size(), the_key.data(), static_cast<std::int32_t>(the_key.size()));
  };
  // The plain bytes and key are the same, so only the random filler can make the two results
  // differ.
  EXPECT_NE(once(), once());
}

}  // namespace
}  // namespace mites
