// The tables and direct paths that only speed sets apart from the literal
// form: the product table of each length, and kbytmixx writing its work block
// straight into the mix, against the reference in the shapes the file cipher
// and the file hash use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mix/keyed.h"
#include "mix/modulus.h"
#include "literal/reference_mixers.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;

// Every entry of the product table of n against the product reduced directly.
::testing::AssertionResult products_are_exact(std::uint32_t n) {
  const detail::LengthIndex index = detail::index_for(n);
  if (index.products == nullptr) return ::testing::AssertionFailure() << "no table for n " << n;
  for (std::uint32_t a = 0; a < n; ++a) {
    for (std::uint32_t b = 0; b < n; ++b) {
      if (index.of_product(a, b) != a * b % n) {
        return ::testing::AssertionFailure()
               << "n " << n << ": " << a << " * " << b << " gives " << index.of_product(a, b);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ProductTable, EveryLengthUpTo256HoldsEveryProductModN) {
  // ascending lengths make the thread's cache refill its tables over and over
  for (std::uint32_t n = 2; n <= 256; ++n) ASSERT_TRUE(products_are_exact(n));
}

TEST(ProductTable, ATableRefilledForAShorterLengthHoldsNoStaleRows) {
  // 250 first, then lengths that reuse its storage: rows and columns beyond
  // the new length hold old products, and no index may reach them
  for (std::uint32_t n : {250u, 3u, 251u, 97u, 2u, 255u, 65u, 78u}) {
    ASSERT_TRUE(products_are_exact(n));
    ASSERT_TRUE(products_are_exact(7));  // the other cached length, alternating
  }
}

TEST(ProductTable, LengthsAbove256HaveNone) {
  // a product of two bytes there is reduced by the multiply-shift instead
  for (std::uint32_t n : {257u, 320u, 600u}) EXPECT_EQ(detail::index_for(n).products, nullptr) << n;
}

struct KbytmixxShape {
  const char* name;
  std::int32_t la;
  std::int32_t count;
  std::int32_t minsize;
};

// The file cipher's round (half block 65, two iterations, minimum 20), the
// name cipher's narrow rounds, and a work block padded beyond both inputs.
const KbytmixxShape kShapes[] = {
    {"file cipher round", 65, 2, 20},
    {"narrow round", 3, 2, 20},
    {"padded", 40, 1, 300},
};

TEST(KbytmixxDirect, EveryKeyLengthFrom1To199MatchesTheReference) {
  std::mt19937_64 generator(199);
  for (const KbytmixxShape& shape : kShapes) {
    for (std::int32_t klen = 1; klen <= 199; ++klen) {
      // the raw key is the second input; the stretched key, added byte-wise,
      // is as long as the raw key here, shorter and longer than la
      Bytes a = test::random_bytes(generator, static_cast<std::size_t>(shape.la));
      Bytes raw = test::random_bytes(generator, static_cast<std::size_t>(klen));
      Bytes stretched = test::random_bytes(generator, static_cast<std::size_t>(klen));
      auto call = [&](auto mix) {
        Bytes out(a.size(), 0xee);
        bool result = mix(shape.la, a.data(), out.data(), klen, raw.data(), shape.count,
                          shape.minsize, klen, stretched.data());
        EXPECT_TRUE(result);
        return out;
      };
      ASSERT_EQ(call(kbytmixx), call(reference::kbytmixx)) << shape.name << " klen " << klen;
    }
  }
}

TEST(KbytmixxDirect, OutputOverAnInputMatchesSeparateBuffers) {
  // the work block is read whole into the mix before out is written
  std::mt19937_64 generator(4);
  Bytes buffer = test::random_bytes(generator, 200);
  Bytes key = test::random_bytes(generator, 65);
  const Bytes original = buffer;
  Bytes expected(65);
  ASSERT_TRUE(reference::kbytmixx(65, original.data(), expected.data(), 70, original.data() + 65,
                                  2, 20, 65, key.data()));
  struct Overlap {
    const char* name;
    std::size_t out_offset;
  };
  for (Overlap overlap : {Overlap{"over the first input", 0}, Overlap{"over the second", 65},
                          Overlap{"across both", 30}}) {
    buffer = original;
    ASSERT_TRUE(kbytmixx(65, buffer.data(), buffer.data() + overlap.out_offset, 70,
                         buffer.data() + 65, 2, 20, 65, key.data()));
    Bytes got(buffer.begin() + static_cast<std::ptrdiff_t>(overlap.out_offset),
              buffer.begin() + static_cast<std::ptrdiff_t>(overlap.out_offset) + 65);
    ASSERT_EQ(got, expected) << overlap.name;
  }
}

TEST(HashBlocks, ChainedKeyedBlocksOf65BytesMatchTheReference) {
  // the file hash's block path: each result keys the next block's three passes
  std::mt19937_64 generator(65);
  Bytes chain = test::random_bytes(generator, 65);
  Bytes expected_chain = chain;
  for (int block = 0; block < 200; ++block) {
    Bytes data = test::random_bytes(generator, 65);
    Bytes x = data, y(65);
    std::optional<SecretBytes> keyblock = kbytmixh_keyblock(65, 65, chain.data());
    ASSERT_TRUE(keyblock);
    ASSERT_TRUE(kbytmixh(65, x.data(), y.data(), *keyblock, 1));
    ASSERT_TRUE(kbytmixh(65, y.data(), x.data(), *keyblock, 1));
    ASSERT_TRUE(kbytmixh(65, x.data(), y.data(), *keyblock, 1));
    chain = y;
    Bytes rx = data, ry(65);
    ASSERT_TRUE(reference::kbytmixh(65, rx.data(), ry.data(), 65, expected_chain.data(), 1));
    ASSERT_TRUE(reference::kbytmixh(65, ry.data(), rx.data(), 65, expected_chain.data(), 1));
    ASSERT_TRUE(reference::kbytmixh(65, rx.data(), ry.data(), 65, expected_chain.data(), 1));
    expected_chain = ry;
    ASSERT_EQ(chain, expected_chain) << "block " << block;
  }
}

}  // namespace
}  // namespace mites
