// The many-block Feistel transform against dofeistel block by block, on every
// lane set this processor offers (AVX-512, AVX2 forced below it, and the
// scalar form forced): identical bytes, whatever the block length, key, block
// count, direction and placement.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cipher/feistel.h"
#include "common/cipher_settings.h"
#include "mix/vector.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;

std::string vector_name(VectorSet lanes) {
  switch (lanes) {
    case VectorSet::avx512:
      return "avx512";
    case VectorSet::avx2:
      return "avx2";
    case VectorSet::scalar:
      break;
  }
  return "scalar";
}

// Caps the lanes for one test and restores the cap afterwards.
class VectorCap {
 public:
  explicit VectorCap(VectorSet cap) : previous_(limit_vector(cap)) {}
  ~VectorCap() { limit_vector(previous_); }
  VectorCap(const VectorCap&) = delete;
  VectorCap& operator=(const VectorCap&) = delete;

 private:
  VectorSet previous_;
};

// The key material of one call: raw key, stretched key (empty: none).
struct Keys {
  Bytes raw;
  Bytes stretched;
};

struct Call {
  std::int32_t size;
  std::size_t blocks;
  int rounds;
  std::int32_t count;
  bool in_place;
};

std::string describe(const Call& call, const Keys& keys) {
  return "size " + std::to_string(call.size) + ", " + std::to_string(call.blocks) + " blocks, rounds " +
         std::to_string(call.rounds) + ", count " + std::to_string(call.count) + ", key " +
         std::to_string(keys.raw.size()) + ", stretched " + std::to_string(keys.stretched.size()) +
         (call.in_place ? ", in place" : ", separate");
}

// dofeistel_blocks on `blocks`, in place or into a marked separate array.
Bytes many_blocks(const Call& call, const Keys& keys, const Bytes& blocks) {
  Bytes out(blocks.size(), 0xee);
  const byte* source = blocks.data();
  if (call.in_place) {
    out = blocks;
    source = out.data();
  }
  const byte* skey = keys.stretched.empty() ? nullptr : keys.stretched.data();
  EXPECT_TRUE(dofeistel_blocks(call.size, static_cast<std::int32_t>(keys.raw.size()), source, out.data(), call.blocks,
                               keys.raw.data(), call.rounds, call.count,
                               static_cast<std::int32_t>(keys.stretched.size()), skey));
  return out;
}

// The same blocks through dofeistel one at a time.
Bytes block_by_block(const Call& call, const Keys& keys, const Bytes& blocks) {
  Bytes out(blocks.size(), 0xee);
  const auto size = static_cast<std::size_t>(call.size);
  const byte* skey = keys.stretched.empty() ? nullptr : keys.stretched.data();
  for (std::size_t b = 0; b < call.blocks; ++b) {
    EXPECT_TRUE(dofeistel(call.size, static_cast<std::int32_t>(keys.raw.size()), blocks.data() + b * size,
                          out.data() + b * size, keys.raw.data(), call.rounds, call.count,
                          static_cast<std::int32_t>(keys.stretched.size()), skey));
  }
  return out;
}

class FeistelVector : public testing::TestWithParam<VectorSet> {
 protected:
  void SetUp() override {
    if (GetParam() > vector_available()) GTEST_SKIP() << "the processor lacks these lanes";
  }

  std::size_t width() const { return vector_width(GetParam()); }

  // Block counts around the group width: none, one, a group short by one, a
  // group, a group and one, a group of each width and a remainder.
  std::vector<std::size_t> block_counts() const {
    const std::size_t w = width();
    return {0, 1, w - 1, w, w + 1, 5 * w + 3};
  }

  void expect_same_as_block_by_block(const Call& call, const Keys& keys, std::mt19937_64& generator) {
    const Bytes blocks = test::random_bytes(generator, call.blocks * static_cast<std::size_t>(call.size));
    Bytes expected;
    {
      VectorCap scalar(VectorSet::scalar);
      expected = block_by_block(call, keys, blocks);
    }
    VectorCap cap(GetParam());
    ASSERT_EQ(vector_in_use(), GetParam());
    EXPECT_EQ(many_blocks(call, keys, blocks), expected) << describe(call, keys);
  }

  static Keys random_keys(std::mt19937_64& generator, std::size_t raw, std::size_t stretched) {
    return {test::random_bytes(generator, raw), test::random_bytes(generator, stretched)};
  }
};

// The blocks the files use: "_c3" (raw key, key stretched to the half block)
// and "_rsa" (a 255-byte file key, nothing stretched), both directions, both placements.
TEST_P(FeistelVector, FileBlocksMatchBlockByBlock) {
  std::mt19937_64 generator(1301);
  struct {
    const char* file;
    std::size_t raw;  // 0: a random length of 1..199
    std::size_t stretched;
  } kinds[] = {{"_c3", 0, half}, {"_rsa", 255, 0}};
  for (const auto& kind : kinds) {
    for (std::size_t blocks : block_counts()) {
      for (int direction : {int{rounds}, -int{rounds}}) {
        for (bool in_place : {false, true}) {
          SCOPED_TRACE(kind.file);
          const Keys keys = random_keys(generator, kind.raw != 0 ? kind.raw : 1 + generator() % 199, kind.stretched);
          expect_same_as_block_by_block({2 * half, blocks, direction, mixcount, in_place}, keys, generator);
        }
      }
    }
  }
}

// Even sizes from 2 to 600 with random keys of 1..199 bytes: work blocks of
// the minimum 20 bytes, powers of two, below and above 256 bytes.
TEST_P(FeistelVector, EvenSizesMatchBlockByBlock) {
  std::mt19937_64 generator(600);
  const std::vector<std::size_t> counts = block_counts();
  for (std::int32_t size = 2; size <= 600; size += size < 40 ? 2 : 2 + 2 * static_cast<std::int32_t>(generator() % 16)) {
    const std::size_t raw = 1 + generator() % 199;
    const std::size_t stretched = generator() % 2 == 0 ? 0 : 1 + generator() % 100;
    const Keys keys = random_keys(generator, raw, stretched);
    const std::size_t blocks = counts[generator() % counts.size()];
    const int direction = generator() % 2 == 0 ? 4 : -4;
    const auto count = static_cast<std::int32_t>(1 + generator() % 2);
    expect_same_as_block_by_block({size, blocks, direction, count, generator() % 2 == 0}, keys, generator);
  }
}

// Work lengths the key decides: exactly a power of two (62 + 66 = 128), just
// above and below 256, no key at all (the minimum work block of 20 bytes), and
// rounds given as an unsigned byte (252 is -4) or beyond 4.
TEST_P(FeistelVector, WorkLengthsAndRoundCountsMatchBlockByBlock) {
  std::mt19937_64 generator(128);
  struct {
    std::int32_t size;
    std::size_t raw;
    std::size_t stretched;
    int rounds;
  } cases[] = {
      {124, 66, 65, 4}, {124, 66, 65, -4}, {130, 191, 65, 4}, {130, 192, 65, -4}, {130, 190, 0, 4},
      {20, 0, 0, 1},    {20, 0, 0, -2},    {130, 0, 65, 4},   {130, 10, 65, 252}, {66, 30, 7, 9},
      {66, 30, 7, -9},  {512, 0, 0, 3},    {256, 0, 0, -3},
  };
  for (const auto& c : cases) {
    const Keys keys = random_keys(generator, c.raw, c.stretched);
    expect_same_as_block_by_block({c.size, width() + 3, c.rounds, 2, true}, keys, generator);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVectorSet, FeistelVector,
                         testing::Values(VectorSet::avx512, VectorSet::avx2, VectorSet::scalar),
                         [](const testing::TestParamInfo<VectorSet>& info) { return vector_name(info.param); });

// The cap decides the lanes in use, and the lanes transform whole groups only.
TEST(FeistelVectorCap, CapChoosesTheLanesAndGroupsStayWhole) {
  const Bytes key = {1, 2, 3};
  const Bytes stretched(65, 9);
  for (VectorSet cap : {VectorSet::scalar, VectorSet::avx2, VectorSet::avx512}) {
    VectorCap capped(cap);
    const VectorSet in_use = vector_in_use();
    EXPECT_EQ(in_use, std::min(cap, vector_available()));
    const std::size_t width = vector_width(in_use);
    Bytes blocks(130 * (2 * width + 1), 5);
    const std::size_t done = feistel_vector(130, 3, blocks.data(), blocks.data(), 2 * width + 1, key.data(), 4, 2,
                                           65, stretched.data());
    EXPECT_EQ(done, in_use == VectorSet::scalar ? 0 : 2 * width);
  }
}

// Arguments the lanes leave to dofeistel: nothing transformed, nothing
// touched, and dofeistel_blocks then behaves as dofeistel (odd sizes cut,
// too small refused, no rounds leave out alone).
TEST(FeistelVectorCap, ArgumentsLeftToDofeistelAreNotTouched) {
  const Bytes key = {1, 2, 3};
  const Bytes stretched(65, 9);
  struct {
    const char* what;
    std::int32_t size;
    std::int32_t klen;
    const byte* kraw;
    int rounds;
    std::int32_t count;
    std::int32_t slen;
  } cases[] = {
      {"odd size", 131, 3, key.data(), 4, 2, 65},     {"size 1", 1, 3, key.data(), 4, 2, 65},
      {"no rounds", 130, 3, key.data(), 256, 2, 65},  {"no mix", 130, 3, key.data(), 4, 0, 65},
      {"negative key", 130, -3, key.data(), 4, 2, 65}, {"negative stretched", 130, 3, key.data(), 4, 2, -1},
      {"missing key", 130, 3, nullptr, 4, 2, 65},     {"work above 4096", 130, 4100, key.data(), 4, 2, 65},
  };
  for (const auto& c : cases) {
    Bytes blocks(131 * 40, 5);
    EXPECT_EQ(feistel_vector(c.size, c.klen, blocks.data(), blocks.data(), 32, c.kraw, c.rounds, c.count, c.slen,
                            stretched.data()),
              0u)
        << c.what;
    EXPECT_EQ(blocks, Bytes(131 * 40, 5)) << c.what;
  }
}

}  // namespace

// Failure messages name the lanes.
void PrintTo(VectorSet lanes, std::ostream* out) { *out << vector_name(lanes); }

}  // namespace mites
