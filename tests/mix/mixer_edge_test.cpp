// Rejections, messages and the boundary rules of the mixers and keyed mixes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/news.h"
#include "literal/reference_mixers.h"
#include "mix/bytes.h"
#include "mix/keyed.h"
#include "mix/mixers.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_hex;

using MixFn = bool (*)(std::int32_t, const byte*, byte*, std::int32_t);

TEST(MixerEdges, ShortBlocksAreRejectedWithOutputUntouched) {
  struct {
    const char* name;
    MixFn mix;
  } mixers[] = {{"bytmixa", bytmixa}, {"bytmixb", bytmixb}};
  for (const auto& mixer : mixers) {
    // Every n at or below 1, down to INT32_MIN, is refused without writing the output or showing a
    // message.
    for (std::int32_t n : {1, 0, -1, -100, INT32_MIN}) {
      RecordingSink news;
      Bytes in = {0x12, 0x34};
      Bytes out = {0xee, 0xee};
      EXPECT_FALSE(mixer.mix(n, in.data(), out.data(), 1)) << mixer.name << " n " << n;
      EXPECT_EQ(out, (Bytes{0xee, 0xee})) << mixer.name << " n " << n;
      EXPECT_TRUE(news.texts().empty()) << mixer.name;
    }
  }
  // bytchain refuses the same lengths and leaves its buffer as it was.
  for (std::int32_t n : {1, 0, -1}) {
    Bytes w = {0x12, 0x34};
    EXPECT_FALSE(bytchain(n, w.data(), 127, 1));
    EXPECT_EQ(w, (Bytes{0x12, 0x34}));
  }
}

TEST(MixerEdges, NoIterationCopiesOrClears) {
  Bytes in = from_hex("61 62 63 64 65");
  // With count 0 or below, bytmixa, bytmixb and bytmixit copy the input, while bytmixpair
  // zero-fills its output.
  for (std::int32_t count : {0, -1, INT32_MIN}) {
    for (MixFn copying : {bytmixa, bytmixb, bytmixit}) {
      Bytes out(in.size(), 0xee);
      EXPECT_TRUE(copying(5, in.data(), out.data(), count));
      EXPECT_EQ(out, in) << "count " << count;
    }
    Bytes out(in.size(), 0xee);
    EXPECT_TRUE(bytmixpair(5, in.data(), out.data(), count));
    EXPECT_EQ(out, Bytes(5, 0)) << "count " << count;
  }
  // bytmixit copies first, whatever the length
  Bytes one = {0x42};
  Bytes out = {0xee};
  EXPECT_TRUE(bytmixit(1, one.data(), out.data(), 0));
  EXPECT_EQ(out, one);
  out = {0xee};
  // With n 1 and one iteration, bytmixit fails, yet its output already holds the copy.
  EXPECT_FALSE(bytmixit(1, one.data(), out.data(), 1));
  EXPECT_EQ(out, one);
}

TEST(MixerEdges, Ispowof2) {
  // 1 does not count as a power of two, and neither does any negative value.
  for (std::int32_t n : {2, 4, 64, 1 << 30}) EXPECT_TRUE(ispowof2(n)) << n;
  for (std::int32_t n : {1, 0, 3, 6, 96, 130, -2, -64, INT32_MIN, INT32_MAX, (1 << 30) + 2}) {
    EXPECT_FALSE(ispowof2(n)) << n;
  }
  // Every n from -300 to 70000 must agree with the reference.
  for (std::int32_t n = -300; n <= 70000; ++n) ASSERT_EQ(ispowof2(n), reference::ispowof2(n)) << n;
}

TEST(MixerEdges, Isprim) {
  // every v <= 3 counts as prime, 1, 0 and negative values included
  const std::pair<std::int32_t, bool> cases[] = {
      {-7, true},   {0, true},    {1, true},     {2, true},     {3, true},     {4, false},
      {5, true},    {9, false},   {11, true},    {25, false},   {49, false},   {97, true},
      {121, false}, {7919, true}, {7921, false}, {65537, true}, {65539, true}, {65541, false}};
  for (auto [v, expected] : cases) EXPECT_EQ(isprim(v), expected) << v;
  // A sieve up to 10000 checks isprim for every v from 2.
  std::vector<bool> composite(10001, false);
  for (int p = 2; p * p <= 10000; ++p) {
    for (int m = p * p; m <= 10000; m += p) composite[static_cast<std::size_t>(m)] = true;
  }
  for (std::int32_t v = 2; v <= 10000; ++v) {
    ASSERT_EQ(isprim(v), !composite[static_cast<std::size_t>(v)]) << v;
  }
}

TEST(MixerEdges, CatmixShortFirstInput) {
  Bytes ina = {1};
  Bytes inb = {2, 3};
  Bytes out = {0xee};
  // With la 1, catmixa reports success and catmixb failure, and neither writes the output byte.
  EXPECT_TRUE(catmixa(1, ina.data(), out.data(), 2, inb.data(), 1));
  EXPECT_FALSE(catmixb(1, ina.data(), out.data(), 2, inb.data(), 1));
  EXPECT_EQ(out, Bytes{0xee});
}

TEST(MixerEdges, CatmixTakesTheMiddleOfTheMixedConcatenation) {
  Bytes ina = from_hex("61 62 63 64");
  Bytes inb = from_hex("01 02 03");
  Bytes joined = from_hex("61 62 63 64 01 02 03");
  struct {
    bool (*catmix)(std::int32_t, const byte*, byte*, std::int32_t, const byte*, std::int32_t);
    MixFn mix;
  } cases[] = {{catmixa, bytmixa}, {catmixb, bytmixb}};
  for (const auto& c : cases) {
    Bytes mixed(7);
    // la 4 and lb 3 make a 7-byte join. The catmix output is bytes 1..4 of its mix, the offset
    // being lb / 2 = 1.
    ASSERT_TRUE(c.mix(7, joined.data(), mixed.data(), 2));
    Bytes out(4);
    EXPECT_TRUE(c.catmix(4, ina.data(), out.data(), 3, inb.data(), 2));
    EXPECT_EQ(out, Bytes(mixed.begin() + 1, mixed.begin() + 5));
  }
}

// kbytmixx mixes its work block with bytmixpair and keeps la bytes from offset lb / 2.
Bytes pair_mixed_slice(const Bytes& work, std::int32_t count, std::size_t offset, std::size_t la) {
  Bytes mixed(work.size());
  EXPECT_TRUE(bytmixpair(static_cast<std::int32_t>(work.size()), work.data(), mixed.data(), count));
  return Bytes(mixed.begin() + static_cast<std::ptrdiff_t>(offset),
               mixed.begin() + static_cast<std::ptrdiff_t>(offset + la));
}

TEST(KeyedEdges, KbytmixxPadsWithPositionBytes) {
  Bytes a = from_hex("61 62 63");
  Bytes b = from_hex("00 01");
  Bytes key = from_hex("10 20");
  Bytes out(3);
  // Work block: each byte of a plus the cycled key mod 256 (0x62 + 0x20 = 0x82), then b, then
  // index bytes 05..08 up to minsize 9. The output offset is lb / 2 = 1.
  ASSERT_TRUE(kbytmixx(3, a.data(), out.data(), 2, b.data(), 1, 9, 2, key.data()));
  // a plus the key cycled, then b, then the positions 5..8
  EXPECT_EQ(out, pair_mixed_slice(from_hex("71 82 73 00 01 05 06 07 08"), 1, 1, 3));
}

TEST(KeyedEdges, KbytmixxOddSecondLengthTakesTheOutputFromItsHalf) {
  Bytes a = from_hex("61 62 63");
  Bytes b = from_hex("00 01 02 03 04");
  Bytes out(3);
  // No key and minsize 0 leave the work block as a then b, eight bytes, and lb 5 puts the output
  // at offset 5 / 2 = 2.
  ASSERT_TRUE(kbytmixx(3, a.data(), out.data(), 5, b.data(), 2, 0, 0, nullptr));
  EXPECT_EQ(out, pair_mixed_slice(from_hex("61 62 63 00 01 02 03 04"), 2, 2, 3));
}

TEST(KeyedEdges, KbytmixxFailureShowsItsWarning) {
  RecordingSink news;
  Bytes a = {0x61};
  Bytes out = {0xee};
  // la 1 with lb 0 makes a one-byte work block, which fails with the kbytmixx warning under the
  // caption "News:".
  EXPECT_FALSE(kbytmixx(1, a.data(), out.data(), 0, nullptr, 1, 0, 0, nullptr));
  EXPECT_EQ(out, Bytes{0xee});
  EXPECT_EQ(news.texts(), std::vector<std::string>{"warning, something wrong in kbytmixx"});
  EXPECT_EQ(news.entries()[0].caption, "News:");
}

TEST(KeyedEdges, RoundfunAlwaysSucceeds) {
  RecordingSink news;
  Bytes x = from_hex("01 02 03");
  // klen 0 and a null key still succeed, change x and show no message.
  EXPECT_TRUE(roundfun(3, 0, x.data(), nullptr, 1, 0, nullptr));
  EXPECT_NE(x, from_hex("01 02 03"));
  EXPECT_TRUE(news.texts().empty());
}

TEST(KeyedEdges, BytmixmallocRepeatsTheKey) {
  Bytes one = {0x5c};
  std::optional<SecretBytes> stretched = bytmixmalloc(1, one.data(), 2, 65);
  ASSERT_TRUE(stretched);
  ASSERT_EQ(stretched->size(), 65u);
  // The one key byte is repeated across all 65 work bytes before bytmixpair runs with count 2.
  Bytes expected = pair_mixed_slice(Bytes(65, 0x5c), 2, 0, 65);
  EXPECT_EQ(Bytes(stretched->data(), stretched->data() + 65), expected);

  // a key longer than the size is mixed whole and cut
  Bytes key = from_hex("01 02 03 04 05 06 07 08 09 0a");
  // size 4 is below len 10, so all 10 key bytes are mixed and the first 4 are kept.
  stretched = bytmixmalloc(10, key.data(), 1, 4);
  ASSERT_TRUE(stretched);
  EXPECT_EQ(Bytes(stretched->data(), stretched->data() + stretched->size()),
            pair_mixed_slice(key, 1, 0, 4));
}

TEST(KeyedEdges, BytmixmallocRefusesAnEmptyKeyOrShortWork) {
  Bytes key = {7};
  // len 0 or -1, or size 1 or 0, are each refused with a single error message.
  for (auto [len, size] : {std::pair{0, 65}, std::pair{-1, 65}, std::pair{1, 1}, std::pair{1, 0}}) {
    RecordingSink news;
    EXPECT_FALSE(bytmixmalloc(len, key.data(), 1, size)) << len << " " << size;
    EXPECT_EQ(news.texts(), std::vector<std::string>{"error in bytmixmalloc"});
  }
}

TEST(KeyedEdges, KbytmixhKeyBlockRules) {
  Bytes data = from_hex("10 11 12 13 14 15");
  Bytes out(6);
  // klen = n - 1: the key padded by XOR with the positions
  Bytes key5 = from_hex("a0 a1 a2 a3 a4");
  ASSERT_TRUE(kbytmixh(6, data.data(), out.data(), 5, key5.data(), 1));
  // key ^ data, and the padding byte (a0 ^ 05) ^ 15 gives b0 too
  Bytes block = from_hex("b0 b0 b0 b0 b0 b0");
  EXPECT_EQ(out, pair_mixed_slice(block, 1, 0, 6));
  // klen = n: the key stretched with one iteration
  Bytes key6 = from_hex("a0 a1 a2 a3 a4 a5");
  ASSERT_TRUE(kbytmixh(6, data.data(), out.data(), 6, key6.data(), 1));
  std::optional<SecretBytes> stretched = bytmixmalloc(6, key6.data(), 1, 6);
  ASSERT_TRUE(stretched);
  // Here the key block is bytmixmalloc of the key with one iteration and size 6, XORed byte by
  // byte with the data.
  for (std::size_t i = 0; i < 6; ++i) block[i] = static_cast<byte>((*stretched)[i] ^ data[i]);
  EXPECT_EQ(out, pair_mixed_slice(block, 1, 0, 6));
}

TEST(KeyedEdges, KbytmixhFailuresShowTheKbytmixxWarning) {
  Bytes data = {1, 2};
  Bytes key = {3};
  // n 1, 0 or -3, or klen 0, fail with the output untouched and with the kbytmixx warning text.
  for (auto [n, klen] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{-3, 1}, std::pair{2, 0}}) {
    RecordingSink news;
    Bytes out = {0xee, 0xee};
    EXPECT_FALSE(kbytmixh(n, data.data(), out.data(), klen, key.data(), 1)) << n << " " << klen;
    EXPECT_EQ(out, (Bytes{0xee, 0xee}));
    EXPECT_EQ(news.texts(), std::vector<std::string>{"warning, something wrong in kbytmixx"});
  }
}

TEST(KeyedEdges, KeyblockRefusalsShowTheKbytmixxWarning) {
  const std::vector<std::string> warning = {"warning, something wrong in kbytmixx"};
  Bytes key = {1, 2, 3};
  for (auto [n, klen] : {std::pair{1, 3}, std::pair{0, 3}, std::pair{-2, 3}, std::pair{4, 0}}) {
    RecordingSink news;
    EXPECT_FALSE(kbytmixh_keyblock(n, klen, key.data())) << n << " " << klen;
    EXPECT_EQ(news.texts(), warning);
  }
  std::optional<SecretBytes> keyblock = kbytmixh_keyblock(4, 3, key.data());
  ASSERT_TRUE(keyblock);
  Bytes data = {5, 6, 7, 8, 9};
  // A block made for n 4 is refused at any other n, longer or shorter.
  for (std::int32_t n : {5, 3, 1}) {  // a key block made for another length
    RecordingSink news;
    Bytes out(5, 0xee);
    EXPECT_FALSE(kbytmixh(n, data.data(), out.data(), *keyblock, 1)) << n;
    EXPECT_EQ(out, Bytes(5, 0xee));
    EXPECT_EQ(news.texts(), warning);
  }
}

TEST(KeyedEdges, BytmixitAndBytmixpairFailSilently) {
  RecordingSink news;
  Bytes in = {9};
  Bytes out = {0xee};
  // n 1 with count 2 makes both fail without showing any message.
  EXPECT_FALSE(bytmixit(1, in.data(), out.data(), 2));
  EXPECT_FALSE(bytmixpair(1, in.data(), out.data(), 2));
  EXPECT_TRUE(news.texts().empty());
}

}  // namespace
}  // namespace mites
