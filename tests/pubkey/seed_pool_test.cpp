#include "pubkey/seed_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/settings.h"
#include "longnum/numtheory.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;

Bytes key_bytes(const SecretBytes& key) { return Bytes(key.data(), key.data() + key.size()); }

// The drawing rule written out: stir, take pool bytes cyclically, stir once
// more right after the byte at index size.
Bytes expected_draw(longnumber& pool, std::size_t blosiz) {
  Bytes key(blosiz);
  stirrand(pool, 1, 0);
  for (std::uint32_t i = 0; i < blosiz; ++i) {
    key[i] = pool.buf[i % pool.size];
    if (i == pool.size) stirrand(pool, 1, 0);
  }
  return key;
}

// Death tests re-run the test binary, so the child sees the start-up objects
// as static initialisation left them.
class StartupObjectsDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupObjectsDeathTest, DefaultSeedIsZeroInEightBytesAndTheKeySetsAreDefaults) {
  EXPECT_EXIT(
      {
        defaultseed.countlen(true);
        bool fresh = defaultseed.size == 8 && defaultseed.len == 0;
        for (keyset& key : default_keysets) fresh = fresh && key.state == 0 && key.id == "default";
        std::exit(fresh ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(StartupObjectsDeathTest, APoolNeverSetIsWidenedAndFilledFromTheSystem) {
  EXPECT_EXIT(
      {
        std::optional<SecretBytes> key = drawfilekey(100);
        defaultseed.countlen(true);
        bool filled = key && defaultseed.size == 65 && defaultseed.len > 8;
        std::size_t zeros = 0;
        for (std::size_t i = 0; key && i < key->size(); ++i) zeros += (*key)[i] == 0;
        std::exit(filled && zeros < 10 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(DefaultSeed, HoldsTheSeedTextOfTheBuild) {
  ASSERT_TRUE(setdefaultseed());
  ASSERT_EQ(std::strlen(settings::default_seed_text), 65u);
  EXPECT_EQ(defaultseed.size, 65u);
  EXPECT_EQ(Bytes(defaultseed.buf, defaultseed.buf + 65),
            Bytes(settings::default_seed_text, settings::default_seed_text + 65));
}

TEST(FileKeyPool, EveryRunDrawsOtherKeysThanTheLast) {
  // Each setdefaultseed starts the pool from the same text, as a new run does.
  setdefaultseed();
  std::optional<SecretBytes> first_run = drawfilekey(255);
  setdefaultseed();
  std::optional<SecretBytes> second_run = drawfilekey(255);
  ASSERT_TRUE(first_run && second_run);
  EXPECT_NE(key_bytes(*first_run), key_bytes(*second_run));
}

TEST(FileKeyPool, EveryDrawAdvancesThePoolByTheStirringRule) {
  setdefaultseed();
  ASSERT_TRUE(drawfilekey(10));  // the system's bytes are in the pool from here on
  for (std::size_t blosiz : {std::size_t{1}, std::size_t{65}, std::size_t{66}, std::size_t{127},
                             std::size_t{255}}) {
    SCOPED_TRACE(blosiz);
    longnumber pool;
    pool.copynum(defaultseed);
    const Bytes expected = expected_draw(pool, blosiz);
    std::optional<SecretBytes> key = drawfilekey(static_cast<std::int32_t>(blosiz));
    ASSERT_TRUE(key);
    EXPECT_EQ(key_bytes(*key), expected);
    EXPECT_EQ(Bytes(defaultseed.buf, defaultseed.buf + defaultseed.size), Bytes(pool.buf, pool.buf + pool.size));
  }
  std::optional<SecretBytes> a = drawfilekey(127), b = drawfilekey(127);
  EXPECT_NE(key_bytes(*a), key_bytes(*b));
}

TEST(FileKeyPool, NoKeyOfLengthBelowOne) {
  EXPECT_FALSE(drawfilekey(0));
  EXPECT_FALSE(drawfilekey(-5));
}

}  // namespace
}  // namespace mites
