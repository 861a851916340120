// The production mixers against the literal reference form on seeded random
// inputs: the result, every output byte and every message must agree.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/news.h"
#include "literal/reference_mixers.h"
#include "mix/keyed.h"
#include "mix/mixer_bodies.h"
#include "mix/mixers.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;

// Longest block in the per-length sweeps, and the bound for the drawn minsize and size values.
constexpr std::int32_t kLongest = 600;

// What one call leaves behind: its result, its output buffer (pre-filled with
// a marker, so untouched bytes show) and the messages it showed.
struct Outcome {
  bool result = false;
  Bytes out;
  std::vector<std::string> news;
  bool operator==(const Outcome&) const = default;
};

// gtest prints a failed Outcome comparison with this; only the message count is shown, not the
// texts.
void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "{result " << outcome.result << ", out " << test::to_hex(outcome.out) << ", "
      << outcome.news.size() << " messages}";
}

// The output is pre-filled with 0xee so bytes a call never writes take part in the comparison. The
// sink is made before the call and read after it, so the outcome holds the messages shown during
// that call.
template <typename Call>
Outcome observe(std::size_t out_size, Call call) {
  RecordingSink news;
  Outcome outcome;
  outcome.out.assign(out_size, 0xee);
  outcome.result = call(outcome.out.data());
  outcome.news = news.texts();
  return outcome;
}

using MixFn = bool (*)(std::int32_t, const byte*, byte*, std::int32_t);

struct MixPair {
  const char* name;
  MixFn production;
  MixFn reference;
};

// The four unkeyed mixers that share the MixFn signature, each paired with its reference.
const MixPair kMixes[] = {
    {"bytmixa", bytmixa, reference::bytmixa},
    {"bytmixb", bytmixb, reference::bytmixb},
    {"bytmixit", bytmixit, reference::bytmixit},
    {"bytmixpair", bytmixpair, reference::bytmixpair},
};

Outcome run_mix(MixFn mix, const Bytes& in, std::int32_t count) {
  return observe(in.size(), [&](byte* out) {
    return mix(static_cast<std::int32_t>(in.size()), in.data(), out, count);
  });
}

// Input and output are one buffer here, yet the outcome must still equal the reference run on
// separate buffers.
Outcome run_mix_in_place(MixFn mix, const Bytes& in, std::int32_t count) {
  return observe(in.size(), [&](byte* out) {
    std::copy(in.begin(), in.end(), out);
    return mix(static_cast<std::int32_t>(in.size()), out, out, count);
  });
}

// Each length 2..600 and count 1..3 gets fresh input. The separate and the in-place production
// runs are both held against the one reference outcome.
TEST(MixerDifferential, EveryLengthAndCountMatchesTheReference) {
  std::mt19937_64 generator(0x6d697465);
  for (const MixPair& mix : kMixes) {
    for (std::int32_t n = 2; n <= kLongest; ++n) {
      for (std::int32_t count = 1; count <= 3; ++count) {
        Bytes in = test::random_bytes(generator, static_cast<std::size_t>(n));
        Outcome expected = run_mix(mix.reference, in, count);
        ASSERT_EQ(run_mix(mix.production, in, count), expected)
            << mix.name << " n " << n << " count " << count;
        ASSERT_EQ(run_mix_in_place(mix.production, in, count), expected)
            << mix.name << " in place, n " << n << " count " << count;
      }
    }
  }
}

TEST(MixerDifferential, PowerOfTwoBodiesEqualTheGeneralBodies) {
  using detail::Body;
  std::mt19937_64 generator(512);
  // Lengths 2, 4, ..., 1024 run past kLongest; for each, both body forms of bytmixa and bytmixb
  // must give identical outcomes.
  for (std::int32_t n = 2; n <= 1024; n *= 2) {
    for (std::int32_t count = 1; count <= 3; ++count) {
      for (int trial = 0; trial < 4; ++trial) {
        Bytes in = test::random_bytes(generator, static_cast<std::size_t>(n));
        for (auto body : {detail::bytmixa_body, detail::bytmixb_body}) {
          auto run = [&](Body which) {
            return observe(in.size(),
                           [&](byte* out) { return body(which, n, in.data(), out, count); });
          };
          ASSERT_EQ(run(Body::power_of_two), run(Body::general)) << "n " << n << " count " << count;
        }
      }
    }
  }
}

TEST(MixerDifferential, UniformBlocksMatchTheReference) {
  // Blocks of one repeated byte drive the index chains into short cycles.
  for (const MixPair& mix : kMixes) {
    // Lengths just below, at and above powers of two, plus small odd lengths.
    for (std::int32_t n : {2, 3, 4, 7, 8, 64, 65, 73, 130, 255, 256, 257, 512, 600}) {
      for (int value : {0x00, 0x04, 0xff}) {
        Bytes in(static_cast<std::size_t>(n), static_cast<byte>(value));
        ASSERT_EQ(run_mix(mix.production, in, 2), run_mix(mix.reference, in, 2))
            << mix.name << " n " << n << " value " << value;
      }
    }
  }
}

TEST(MixerDifferential, ShortLengthsAndCountsMatchTheReference) {
  for (const MixPair& mix : kMixes) {
    // n from -3 to 3 and count from -1 to 2 cover refusals and zero iterations; the three-byte
    // input keeps every n up to 3 inside the buffer.
    for (std::int32_t n = -3; n <= 3; ++n) {
      for (std::int32_t count = -1; count <= 2; ++count) {
        const Bytes in = {0x81, 0x42, 0x03};
        auto call = [&](MixFn fn) {
          return observe(3, [&](byte* out) { return fn(n, in.data(), out, count); });
        };
        ASSERT_EQ(call(mix.production), call(mix.reference))
            << mix.name << " n " << n << " count " << count;
      }
    }
  }
}

TEST(MixerDifferential, BytchainMatchesTheReference) {
  std::mt19937_64 generator(7);
  for (std::int32_t n = -2; n <= kLongest; ++n) {
    for (auto [a, b] : {std::pair{127, 1}, std::pair{63, 7}, std::pair{0x1ff, -3}}) {
      // The buffer has at least one byte even for n <= 0. bytchain works in place on two copies of
      // the same input, so the buffers themselves are compared.
      Bytes in = test::random_bytes(generator, static_cast<std::size_t>(std::max(n, 1)));
      Bytes production = in;
      Bytes expected = in;
      bool result = bytchain(n, production.data(), a, b);
      ASSERT_EQ(result, reference::bytchain(n, expected.data(), a, b)) << n;
      ASSERT_EQ(production, expected) << "n " << n << " a " << a << " b " << b;
    }
  }
}

TEST(MixerDifferential, CatmixMatchesTheReference) {
  std::mt19937_64 generator(11);
  for (int trial = 0; trial < 300; ++trial) {
    // la runs from -2 to 197, lb from 0 to 199 and count from 0 to 3; out_size clamps a negative
    // la to an empty output.
    auto la = static_cast<std::int32_t>(generator() % 200) - 2;
    auto lb = static_cast<std::int32_t>(generator() % 200);
    auto count = static_cast<std::int32_t>(generator() % 4);
    Bytes ina = test::random_bytes(generator, static_cast<std::size_t>(std::max(la, 0)));
    Bytes inb = test::random_bytes(generator, static_cast<std::size_t>(lb));
    const std::size_t out_size = std::max(la, 0);
    using CatFn =
        bool (*)(std::int32_t, const byte*, byte*, std::int32_t, const byte*, std::int32_t);
    for (auto [production, expected] : {std::pair<CatFn, CatFn>{catmixa, reference::catmixa},
                                        std::pair<CatFn, CatFn>{catmixb, reference::catmixb}}) {
      auto call = [&](auto catmix) {
        return observe(out_size, [&](byte* out) {
          return catmix(la, ina.data(), out, lb, inb.data(), count);
        });
      };
      ASSERT_EQ(call(production), call(expected)) << "la " << la << " lb " << lb;
    }
  }
}

TEST(KeyedDifferential, KbytmixxMatchesTheReference) {
  std::mt19937_64 generator(2024);
  for (int trial = 0; trial < 600; ++trial) {
    auto la = static_cast<std::int32_t>(generator() % 300);
    auto lb = static_cast<std::int32_t>(generator() % 300);
    auto minsize = static_cast<std::int32_t>(generator() % kLongest);
    // Every tenth trial makes klen -140..-10, every eleventh sets it to 0, and every seventh
    // passes a null key. Trial 0 hits all three. The key buffer holds |klen| bytes.
    auto klen = static_cast<std::int32_t>(generator() % 131) - (trial % 10 == 0 ? 140 : 0);
    if (trial % 11 == 0) klen = 0;  // a key given with length 0 adds nothing
    auto count = static_cast<std::int32_t>(1 + trial % 3);
    bool with_key = trial % 7 != 0;
    Bytes a = test::random_bytes(generator, static_cast<std::size_t>(la));
    Bytes b = test::random_bytes(generator, static_cast<std::size_t>(lb));
    Bytes key = test::random_bytes(generator, static_cast<std::size_t>(std::abs(klen)));
    const byte* key_data = with_key ? key.data() : nullptr;
    auto call = [&](auto mix) {
      return observe(static_cast<std::size_t>(la), [&](byte* out) {
        return mix(la, a.data(), out, lb, b.data(), count, minsize, klen, key_data);
      });
    };
    ASSERT_EQ(call(kbytmixx), call(reference::kbytmixx))
        << "la " << la << " lb " << lb << " minsize " << minsize << " klen " << klen;
  }
}

TEST(KeyedDifferential, KbytmixxTinyWorkBlocksMatchTheReference) {
  // Work lengths 0 and 1 fail with a message; length 2 is the smallest that mixes.
  for (std::int32_t la : {0, 1, 2}) {
    for (std::int32_t lb : {0, 1}) {
      for (std::int32_t minsize : {-5, 0, 1, 2}) {
        for (std::int32_t count : {-1, 0, 1}) {
          // a holds two bytes, enough for every la in the grid, and the observed output is two
          // bytes as well.
          Bytes a = {0x11, 0x22};
          Bytes b = {0x33};
          Bytes key = {0x44};
          auto call = [&](auto mix) {
            return observe(2, [&](byte* out) {
              return mix(la, a.data(), out, lb, b.data(), count, minsize, 1, key.data());
            });
          };
          ASSERT_EQ(call(kbytmixx), call(reference::kbytmixx))
              << "la " << la << " lb " << lb << " minsize " << minsize << " count " << count;
        }
      }
    }
  }
}

TEST(KeyedDifferential, RoundfunMatchesTheReference) {
  std::mt19937_64 generator(99);
  for (int trial = 0; trial < 500; ++trial) {
    // Every fiftieth trial subtracts 2, so h can reach -2 or -1, and x is then empty.
    auto h = static_cast<std::int32_t>(generator() % 300) - (trial % 50 == 0 ? 2 : 0);
    auto klen = static_cast<std::int32_t>(generator() % 100);
    auto slen = static_cast<std::int32_t>(trial % 4 == 0 ? 0 : generator() % 131);
    auto count = static_cast<std::int32_t>(1 + trial % 3);
    Bytes x = test::random_bytes(generator, static_cast<std::size_t>(std::max(h, 0)));
    Bytes kraw = test::random_bytes(generator, static_cast<std::size_t>(klen));
    Bytes skey = test::random_bytes(generator, static_cast<std::size_t>(slen));
    // Every fourth trial has slen 0 and a null skey.
    const byte* skey_data = slen == 0 ? nullptr : skey.data();
    auto call = [&](auto round) {
      return observe(x.size(), [&](byte* out) {
        // roundfun works in place, so the output buffer starts as a copy of x.
        std::copy(x.begin(), x.end(), out);
        return round(h, klen, out, kraw.data(), count, slen, skey_data);
      });
    };
    ASSERT_EQ(call(roundfun), call(reference::roundfun))
        << "h " << h << " klen " << klen << " slen " << slen << " count " << count;
  }
}

// bytmixmalloc returns a buffer; the outcome records its bytes, or none.
template <typename Stretch>
Outcome run_stretch(Stretch stretch, const Bytes& key, std::int32_t len, std::int32_t count,
                    std::int32_t size) {
  RecordingSink news;
  std::optional<SecretBytes> stretched = stretch(len, key.data(), count, size);
  Outcome outcome;
  // No buffer counts as refusal: result false and an empty out.
  outcome.result = stretched.has_value();
  if (stretched) outcome.out.assign(stretched->data(), stretched->data() + stretched->size());
  outcome.news = news.texts();
  return outcome;
}

TEST(KeyedDifferential, BytmixmallocMatchesTheReference) {
  std::mt19937_64 generator(5);
  for (int trial = 0; trial < 400; ++trial) {
    // Every fortieth trial makes len -300..-1 and every thirtieth makes size -3..596; count runs
    // 0..6, and the key keeps at least one byte.
    auto len = static_cast<std::int32_t>(generator() % 300) - (trial % 40 == 0 ? 300 : 0);
    auto size = static_cast<std::int32_t>(generator() % kLongest) - (trial % 30 == 0 ? 3 : 0);
    auto count = static_cast<std::int32_t>(trial % 7);
    Bytes key = test::random_bytes(generator, static_cast<std::size_t>(std::max(len, 1)));
    ASSERT_EQ(run_stretch(bytmixmalloc, key, len, count, size),
              run_stretch(reference::bytmixmalloc, key, len, count, size))
        << "len " << len << " size " << size << " count " << count;
  }
}

using KbytmixhFn = bool (*)(std::int32_t, const byte*, byte*, std::int32_t, const byte*,
                            std::int32_t);
// Converting to this pointer type selects the kbytmixh overload that takes a raw key rather than a
// key block.
const KbytmixhFn kbytmixh_with_key = kbytmixh;

TEST(KeyedDifferential, KbytmixhMatchesTheReferenceForShortAndLongKeys) {
  std::mt19937_64 generator(65);
  for (std::int32_t n = 2; n <= kLongest; ++n) {
    // count cycles 1..3 with n, so each length gets one count, varied across lengths.
    auto count = static_cast<std::int32_t>(1 + n % 3);
    // below n the key block is padded by XOR; from n on it is stretched
    for (std::int32_t klen : {static_cast<std::int32_t>(1 + generator() % n), n - 1, n,
                              static_cast<std::int32_t>(n + generator() % 200)}) {
      if (klen < 1) continue;
      Bytes data = test::random_bytes(generator, static_cast<std::size_t>(n));
      Bytes key = test::random_bytes(generator, static_cast<std::size_t>(klen));
      auto call = [&](auto mix) {
        return observe(data.size(), [&](byte* out) {
          return mix(n, data.data(), out, klen, key.data(), count);
        });
      };
      ASSERT_EQ(call(kbytmixh_with_key), call(reference::kbytmixh))
          << "n " << n << " klen " << klen;
    }
  }
}

// One block of the file hash: three keyed passes under the same key.
template <typename Pass>
Bytes three_passes(Bytes x, Pass pass) {
  // x arrives by value, so the passes go x to y, y to x, x to y on local buffers and the caller's
  // data stays unchanged.
  Bytes y(x.size());
  EXPECT_TRUE(pass(x.data(), y.data()));
  EXPECT_TRUE(pass(y.data(), x.data()));
  EXPECT_TRUE(pass(x.data(), y.data()));
  return y;
}

TEST(KeyedDifferential, KbytmixhWithAKeyblockMadeOnceMatchesThreePlainPasses) {
  std::mt19937_64 generator(6565);
  // The step 1 + n / 100 grows with n; for example, n 250 steps by 3.
  for (std::int32_t n = 2; n <= kLongest; n += 1 + n / 100) {
    for (std::int32_t klen : {static_cast<std::int32_t>(1 + generator() % n), n,
                              static_cast<std::int32_t>(n + 1 + generator() % 100)}) {
      Bytes data = test::random_bytes(generator, static_cast<std::size_t>(n));
      Bytes key = test::random_bytes(generator, static_cast<std::size_t>(klen));
      auto count = static_cast<std::int32_t>(1 + generator() % 2);
      Bytes expected = three_passes(data, [&](const byte* in, byte* out) {
        return reference::kbytmixh(n, in, out, klen, key.data(), count);
      });
      // The key block is built once for this n and klen and reused in all three passes, while the
      // reference takes the raw key on each pass.
      std::optional<SecretBytes> keyblock = kbytmixh_keyblock(n, klen, key.data());
      ASSERT_TRUE(keyblock);
      Bytes production = three_passes(
          data, [&](const byte* in, byte* out) { return kbytmixh(n, in, out, *keyblock, count); });
      ASSERT_EQ(production, expected) << "n " << n << " klen " << klen;
    }
  }
}

TEST(KeyedDifferential, KbytmixhRefusalsMatchTheReference) {
  Bytes data = {1, 2, 3};
  Bytes key = {4, 5, 6};
  // Every combination of small and negative n, klen and count must refuse or succeed, and write
  // and report, just as the reference does.
  for (std::int32_t n : {-1, 0, 1, 2}) {
    for (std::int32_t klen : {-1, 0, 1}) {
      for (std::int32_t count : {0, 1}) {
        auto call = [&](auto mix) {
          return observe(
              3, [&](byte* out) { return mix(n, data.data(), out, klen, key.data(), count); });
        };
        ASSERT_EQ(call(kbytmixh_with_key), call(reference::kbytmixh))
            << "n " << n << " klen " << klen << " count " << count;
      }
    }
  }
}

TEST(KeyedDifferential, BlocksBeyondTheStackBuffersMatchTheReference) {
  std::mt19937_64 generator(3000);
  // 3000 input bytes and a 2500-byte key give block, key and size lengths in the thousands, well
  // past kLongest.
  Bytes in = test::random_bytes(generator, 3000);
  Bytes key = test::random_bytes(generator, 2500);
  for (const MixPair& mix : kMixes) {
    ASSERT_EQ(run_mix(mix.production, in, 1), run_mix(mix.reference, in, 1)) << mix.name;
  }
  auto keyed = [&](auto mix) {
    return observe(1500, [&](byte* out) {
      // b is the 1400 bytes at offset 1500 of the same input, which still lies inside its 3000
      // bytes.
      return mix(1500, in.data(), out, 1400, in.data() + 1500, 1, 0, 2500, key.data());
    });
  };
  ASSERT_EQ(keyed(kbytmixx), keyed(reference::kbytmixx));
  auto hashed = [&](auto mix) {
    return observe(1200, [&](byte* out) { return mix(1200, in.data(), out, 2500, key.data(), 1); });
  };
  ASSERT_EQ(hashed(kbytmixh_with_key), hashed(reference::kbytmixh));
  ASSERT_EQ(run_stretch(bytmixmalloc, key, 2500, 1, 2800),
            run_stretch(reference::bytmixmalloc, key, 2500, 1, 2800));
}

// The file cipher deciphers on two threads at once: calls on different
// lengths in parallel must not disturb each other.
TEST(KeyedDifferential, TwoThreadsAtOnceMatchTheReference) {
  struct Case {
    Bytes a;
    Bytes b;
    Bytes key;
    Outcome expected;
  };
  std::mt19937_64 generator(2);
  std::vector<Case> cases;
  for (std::int32_t la : {65, 40, 128, 300, 7, 120}) {
    Case c{test::random_bytes(generator, static_cast<std::size_t>(la)),
           test::random_bytes(generator, 1 + generator() % 40),
           test::random_bytes(generator, 65),
           {}};
    // Expected outcomes come from the reference on one thread, before the second thread starts.
    c.expected = observe(c.a.size(), [&](byte* out) {
      return reference::kbytmixx(la, c.a.data(), out, static_cast<std::int32_t>(c.b.size()),
                                 c.b.data(), 2, 20, 65, c.key.data());
    });
    cases.push_back(std::move(c));
  }
  // Both threads count mismatches into it, so it is atomic.
  std::atomic<int> mismatches = 0;
  // The other thread starts at case 1 and this one at case 0, so in each round the two run
  // different cases, whose six lengths all differ.
  auto work = [&](std::size_t first) {
    for (int round = 0; round < 400; ++round) {
      const Case& c = cases[(first + static_cast<std::size_t>(round)) % cases.size()];
      // The same 0xee prefill as observe, so untouched bytes compare alike; messages are not
      // compared on these threads.
      Bytes out(c.a.size(), 0xee);
      bool result =
          kbytmixx(static_cast<std::int32_t>(c.a.size()), c.a.data(), out.data(),
                   static_cast<std::int32_t>(c.b.size()), c.b.data(), 2, 20, 65, c.key.data());
      if (result != c.expected.result || out != c.expected.out) ++mismatches;
    }
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace mites
