// Primality (trial division and Miller-Rabin) and the integer square root.
#include "longnum/numtheory.h"

#include <optional>

#include "common/random.h"
#include "longnum/internal.h"
#include "mix/bytes.h"

namespace mites {

using namespace longnum_detail;
using kernel::natural;

namespace {

// base := a random base for a Miller-Rabin round of x (counted, len >= 1):
// 0 < base < x, drawn through draw(base, bytes). False when draw gave none.
template <class Draw>
bool draw_base(longnumber& base, longnumber& x, Draw draw) {
  const int base_bytes = x.len <= 1 ? 1 : static_cast<int>(x.len - 1);
  do {
    if (!draw(base, base_bytes)) return false;
    base.countlen(true);
  } while (base.compnum(x) >= 0 || base.len == 0);
  return true;
}

// One Miller-Rabin round of x with a base from draw (see draw_base); x keeps
// its value. None when draw gave no base.
template <class Draw>
std::optional<bool> miller_rabin_round(longnumber& x, Draw draw) {
  longnumber r, s, q;
  x.countlen(true);
  const std::uint8_t lowest = x.size > 0 ? x.buf[0] : 0;
  if (lowest % 2 == 0) return x.len == 1 && lowest == 2;
  if (is_one(x)) return false;

  // x - 1 = 2^j s with s odd.
  x.decnum();
  const std::int32_t j = x.lowbit();
  longnumber x_minus_one;
  if (!s.copynum(x) || !x_minus_one.copynum(x)) {
    news("error isp#1");
    x.incnum();  // the caller's x keeps its value
    x.countlen(true);
    return false;
  }
  s.bitshiftdown(static_cast<std::uint32_t>(j));
  x.incnum();
  x.countlen(true);

  if (!draw_base(r, x, draw)) return std::nullopt;

  q.copynum(r);
  powmod(q, s, x);
  q.countlen(true);
  if (is_one(q) || q.compnum(x_minus_one) == 0) return true;
  for (std::int32_t c = 1; c < j; ++c) {
    quadmodul(q, x);
    q.countlen(true);
    if (is_one(q)) return false;
    if (q.compnum(x_minus_one) == 0) return true;
  }
  return false;
}

// x := n bytes from the operating system's generator (zero too: draw_base
// draws again). False when the system gives none.
bool os_random_number(longnumber& x, int n) {
  const auto count = static_cast<std::uint32_t>(n > 0 ? n : 0);
  if (!x.resize(count + 1, false)) return false;
  if (!os_random_bytes(x.buf, count)) return false;
  x.buf[count] = 0;
  x.counted = false;
  return true;
}

}  // namespace

std::uint32_t smallrem(const longnumber& x, std::uint32_t divisor) {
  // Four bytes at a time from the top down: the rest stays below 2^32, so a step never overflows.
  std::uint64_t rest = 0;
  std::uint32_t i = x.len;
  for (; i % 4 != 0; --i) rest = (rest << 8 | x.buf[i - 1]) % divisor;
  for (; i > 0; i -= 4) {
    const std::uint64_t word = std::uint64_t{x.buf[i - 1]} << 24 | std::uint64_t{x.buf[i - 2]} << 16 |
                               std::uint64_t{x.buf[i - 3]} << 8 | x.buf[i - 4];
    rest = (rest << 32 | word) % divisor;
  }
  return static_cast<std::uint32_t>(rest);
}

bool trialdiv(longnumber& x, int bound) {
  x.countlen();
  if (x.len <= 3) {
    const std::uint32_t v = x.lowword();
    if (v <= 1) return false;
    if (v <= 999) return isprim(static_cast<std::int32_t>(v));
    // The divisors run up to bound - 1, so bound - 1 may come down to the
    // floor of the root but not below: x = q^2 needs the divisor q.
    while (bound > 1 && static_cast<std::int64_t>(bound - 1) * (bound - 1) > v) --bound;
  }
  for (int i = 2; i < bound; ++i) {
    if (isprim(i) && smallrem(x, static_cast<std::uint32_t>(i)) == 0) return false;
  }
  return true;
}

bool isp(longnumber& x) {
  return *miller_rabin_round(x, [](longnumber& base, int n) {
    makerand(base, n);
    return true;
  });
}

bool isprime(longnumber& x, int tests) {
  bool passed = trialdiv(x, 200);
  for (int i = 0; passed && i < tests; ++i) passed = isp(x);
  return passed;
}

PrimeVerdict isprime_os(longnumber& x, int tests, const std::atomic<bool>* stop) {
  if (!trialdiv(x, 200)) return PrimeVerdict::composite;
  for (int i = 0; i < tests; ++i) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return PrimeVerdict::stopped;
    const std::optional<bool> passed = miller_rabin_round(x, os_random_number);
    if (!passed) return PrimeVerdict::no_random;
    if (!*passed) return PrimeVerdict::composite;
  }
  return PrimeVerdict::probable_prime;
}

bool trueroot(longnumber& x) {
  x.trimnum();
  if (x.len == 0) {
    // Zero has no real for a first guess and no low half to take one from:
    // resize refuses the empty guess with its warning, and zero is the root.
    longnumber guess;
    guess.copynum(x);
    guess.resize(0, false);
    return true;
  }
  const natural value = natural_of(x);
  const natural root = kernel::integer_sqrt(value);
  leave(x, root, trueroot_result(root));
  return kernel::compare(kernel::square(root), value) == 0;
}

void trueroottest() {
  longnumber x, c;
  x.setint(876543210);
  for (int i = 0; i < 5; ++i) x.mulnum(x);
  c.copynum(x);
  x.mulnum(x);
  news(trueroot(x) ? "trueroot found :-))  " : "trueroot not found :-(  ");
  news(x.compnum(c) == 0 ? "calculated correctly" : "falsely calculated !!");
}

}  // namespace mites
