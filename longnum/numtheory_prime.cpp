// Primality (trial division and Miller-Rabin) and the integer square root.
#include "longnum/numtheory.h"
#include "longnum/internal.h"
#include "mix/bytes.h"

namespace mites {

using namespace longnum_detail;
using kernel::natural;

namespace {

// x mod divisor, from the top byte down.
std::uint32_t small_remainder(const longnumber& x, std::uint32_t divisor) {
  std::uint64_t rest = 0;
  for (std::uint32_t i = x.len; i > 0; --i) rest = (rest << 8 | x.buf[i - 1]) % divisor;
  return static_cast<std::uint32_t>(rest);
}

}  // namespace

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
    if (isprim(i) && small_remainder(x, static_cast<std::uint32_t>(i)) == 0) return false;
  }
  return true;
}

bool isp(longnumber& x) {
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

  const int base_bytes = x.len <= 1 ? 1 : static_cast<int>(x.len - 1);
  do {
    makerand(r, base_bytes);
    r.countlen(true);
  } while (r.compnum(x) >= 0 || r.len == 0);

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

bool isprime(longnumber& x, int tests) {
  bool passed = trialdiv(x, 200);
  for (int i = 0; passed && i < tests; ++i) passed = isp(x);
  return passed;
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
