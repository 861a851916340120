// Division and remainder: the bit family and the byte-estimate family.
#include <algorithm>
#include <limits>
#include <optional>

#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

namespace {

// The bit-wise long division subtracts the aligned divisor at most once per
// quotient bit, so its step count is the number of one bits of the quotient.
int steps_of(const kernel::natural& quotient) {
  return static_cast<int>(std::min<std::uint64_t>(kernel::popcount(quotient),
                                                  std::numeric_limits<int>::max()));
}

// The cases divnum_qqq and estdivnum settle by comparing x with y alone: x = y
// (x := 1, rest := 0) and x < y (rest := x, x := 0), both 0. Empty when x > y.
std::optional<int> settle_by_order(longnumber& x, longnumber& y, longnumber& rest) {
  const int order = x.compnum(y);
  if (order == 0) {
    x.setint(1);
    rest.setint(0);
    return 0;
  }
  if (order < 0) {
    rest.copynum(x);
    x.setint(0);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int longnumber::divnum_qqq(longnumber& y, longnumber& rest) {
  y.countlen(true);
  countlen(true);
  if (y.len == 0) {
    news("Division by 0 in divnum_qqq");
    rest.setint(0);
    return -1;
  }
  if (const auto result = settle_by_order(*this, y, rest)) return *result;
  if (y.topbit == 0) {
    rest.setint(0);
    return 0;
  }
  kernel::natural quotient, remainder;
  kernel::divide(natural_of(*this), natural_of(y), &quotient, remainder);
  if (!leave(rest, remainder, divnum_qqq_remainder(*this))) return -1;
  if (!leave(*this, quotient, divnum_qqq_quotient(*this, y))) return -1;
  return steps_of(quotient);
}

int longnumber::lonumodulo_qqq(longnumber& m) {
  m.countlen(true);
  countlen(true);
  if (m.len == 0) {
    news("Division by 0 in lonumodulo_qqq");
    setint(0);
    return -1;
  }
  const int order = compnum(m);
  if (order < 0) return 0;
  if (order == 0 || m.topbit == 0) {
    setint(0);
    return 0;
  }
  kernel::natural quotient, remainder;
  kernel::divide(natural_of(*this), natural_of(m), &quotient, remainder);
  if (!leave(*this, remainder, lonumodulo_qqq_remainder(*this))) return -1;
  return steps_of(quotient);
}

int longnumber::divnum_qq(longnumber& y, longnumber& rest) {
  longnumber s, r, z;
  y.countlen();
  countlen();
  if (y.len == 0) {
    news("div by 0 rejected");
    return 0;
  }
  if (len == 0) {
    rest.setint(0);
    return 1;
  }
  if (rest.size < size && !rest.resize(size, true)) {
    news("memerror");
    return 0;
  }
  const int order = compnum(y);
  if (order == 0) {
    rest.setint(0);
    setint(1);
    return 1;
  }
  if (order < 0) {
    if (!rest.copynum(*this)) return 0;
    setint(0);
    return 1;
  }
  if (order > 0) {
    z.setint(0);
    y.highbit();
    for (;;) {
      // s = x / 2^(topbit(y) + 1) never overshoots, since y < 2^(topbit(y) + 1).
      overnum(y, s);
      if (s.compnum(z) == 0) s.incnum();
      r.wordaddnum(s, 1);
      r.countlen();
      s.mulnum(y);
      s.countlen();
      subtrnum(s);
      countlen();
      trimnum();
      const int left = compnum(y);
      if (left == 0) {
        r.incnum();
        rest.setint(0);
        copynum(r);
        return 1;
      }
      if (left < 0) {
        rest.copynum(*this);
        copynum(r);
        return 1;
      }
    }
  }
  news("Never see this error in divnum_qq");
  return 0;
}

namespace {

// The quotient digit of one estimate pass of the byte-estimate family, added
// into each accumulator at its byte position; wt is lowered for a two-byte estimate.
struct Estimate {
  std::uint32_t digit;
  std::int64_t position;
  std::int64_t wt;
};

Estimate estimate_digit(const longnumber& w, const longnumber& y) {
  const std::int64_t dt = static_cast<std::int64_t>(y.len) - 1;
  std::int64_t wt = static_cast<std::int64_t>(w.len) - 1;
  const std::int64_t sh = wt - dt;
  const std::uint32_t num = w.buf[wt];
  // One more than the divisor's leading byte: the estimate never exceeds the true digit.
  const std::uint32_t den = y.buf[dt] + 1u;
  const std::uint32_t digit = num / den;
  if (digit > 0) return {digit, sh, wt};
  if (num + 1 < den || sh != 0) {
    const std::uint32_t next = wt > 0 ? w.buf[wt - 1] : 0;
    return {(256 * num + next) / den, sh - 1, wt - 1};
  }
  // Same length and the leading byte one below den: the divisor fits once.
  return {num != 0 ? 1u : 0u, 0, wt};
}

// Adds a digit into an accumulator at a byte position; a position below 0
// (which a correct pass never produces) adds nothing.
void add_digit(longnumber& accumulator, std::uint32_t digit, std::int64_t position) {
  if (position < 0 || digit == 0) return;
  longnumber::sqeeze(digit, accumulator.buf, static_cast<std::uint32_t>(position), accumulator.size);
  accumulator.counted = false;
}

void enlarge(longnumber& number, std::uint32_t newsize) {
  if (number.size < newsize) number.resize(newsize, false);
}

// w := w - digit * y * 256^position, for a product not above w. This is the
// remainder x - Q * y of an estimate pass, updated by the new digit alone
// instead of being formed again from the whole quotient: the same bytes, at a
// fraction of the work.
void subtract_digit_product(longnumber& w, const longnumber& y, std::uint32_t digit, std::int64_t position) {
  if (position < 0 || digit == 0) return;
  const auto pos = static_cast<std::uint64_t>(position);
  std::uint32_t borrow = 0;
  std::uint64_t i = pos;
  for (std::uint32_t k = 0; k < y.len && i < w.size; ++k, ++i) {
    const std::uint32_t subtrahend = digit * y.buf[k] + borrow;
    std::uint32_t current = w.buf[i];
    borrow = subtrahend >> 8;
    if (current < (subtrahend & 0xffu)) {
      current += 256;
      ++borrow;
    }
    w.buf[i] = static_cast<std::uint8_t>(current - (subtrahend & 0xffu));
  }
  for (; borrow != 0 && i < w.size; ++i) {
    std::uint32_t current = w.buf[i];
    const std::uint32_t low = borrow & 0xffu;
    borrow >>= 8;
    if (current < low) {
      current += 256;
      ++borrow;
    }
    w.buf[i] = static_cast<std::uint8_t>(current - low);
  }
  w.counted = false;
}

}  // namespace

namespace {

// The cases sqdivrest and sqdivnum settle before any estimate pass: a zero
// divisor, a rest that cannot grow to x's size, x = y (the result equal) and
// x < y. Empty when x > y and the passes are due.
std::optional<int> estimate_short_cases(longnumber& x, longnumber& y, longnumber& rest, int equal) {
  y.countlen(true);
  x.countlen(true);
  if (y.len == 0) {
    news("div by 0 rejected");
    return -1;
  }
  if (rest.size < x.size && !rest.resize(x.size, false)) {
    news("memerror");
    return -1;
  }
  const int order = x.compnum(y);
  if (order == 0) {
    rest.setint(0);
    x.setint(1);
    return equal;
  }
  if (order < 0) {
    if (!rest.copynum(x)) return -1;
    x.setint(0);
    return 1;
  }
  return std::nullopt;
}

// The estimate passes of sqdivrest and sqdivnum for x > y: the running
// remainder starts as x and loses digit * y each pass; the digits gather in
// quotient (which may be rest). Then x := quotient, rest := the remainder.
// Returns the passes, -1 when they run out of byte positions.
int estimate_passes(longnumber& x, longnumber& y, longnumber& quotient, longnumber& rest) {
  longnumber remainder;
  remainder.copynum(x);
  int passes = 0;
  for (;;) {
    const Estimate e = estimate_digit(remainder, y);
    add_digit(quotient, e.digit, e.position);
    quotient.counted = false;
    subtract_digit_product(remainder, y, e.digit, e.position);
    ++passes;
    const int left = remainder.compnum(y);
    if (left < 0) {
      x.copynum(quotient);
      rest.copynum(remainder);
      return passes;
    }
    if (left == 0) {
      x.copynum(quotient);
      x.incnum();
      rest.setint(0);
      return passes;
    }
    remainder.countlen();
    if (e.wt - (static_cast<std::int64_t>(y.len) - 1) < 0) return -1;
  }
}

}  // namespace

int longnumber::sqdivrest(longnumber& y, longnumber& rest) {
  if (const auto result = estimate_short_cases(*this, y, rest, 0)) return *result;
  // rest itself gathers the quotient.
  rest.setint(0);
  return estimate_passes(*this, y, rest, rest);
}

int longnumber::sqdivnum(longnumber& y, longnumber& rest) {
  if (const auto result = estimate_short_cases(*this, y, rest, 1)) return *result;
  longnumber quotient;
  enlarge(quotient, size);
  return estimate_passes(*this, y, quotient, rest);
}

namespace {

// The cases sqmodulo and lonumodulo settle before any pass: a zero modulus
// (-1 with the message), x < m (0, x unchanged) and x = m (x := 0, 1). Empty
// when x > m and the passes are due.
std::optional<int> modulo_short_cases(longnumber& x, longnumber& m) {
  m.countlen();
  x.countlen();
  if (m.len == 0) {
    news("div by 0 rejected");
    return -1;
  }
  const int order = x.compnum(m);
  if (order < 0) return 0;
  if (order == 0) {
    x.setint(0);
    return 1;
  }
  return std::nullopt;
}

}  // namespace

int longnumber::sqmodulo(longnumber& m) {
  if (const auto result = modulo_short_cases(*this, m)) return *result;
  // The remainder x - Q * m after every pass; Q itself is not needed.
  longnumber remainder;
  enlarge(remainder, size);
  remainder.copynum(*this);
  for (;;) {
    const Estimate e = estimate_digit(remainder, m);
    subtract_digit_product(remainder, m, e.digit, e.position);
    const int left = remainder.compnum(m);
    if (left < 0) {
      copynum(remainder);
      return 1;
    }
    if (left == 0) {
      setint(0);
      return 1;
    }
    remainder.countlen();
    if (e.wt - (static_cast<std::int64_t>(m.len) - 1) < 0) return -1;
  }
}

// Reduces x itself: each pass subtracts digit * 256^position * m.
int longnumber::lonumodulo(longnumber& m) {
  if (const auto result = modulo_short_cases(*this, m)) return *result;
  longnumber d;
  for (;;) {
    const std::int64_t dt = static_cast<std::int64_t>(m.len) - 1;
    const std::int64_t wt = static_cast<std::int64_t>(len) - 1;
    const std::int64_t sh = wt - dt;
    const std::uint32_t num = buf[wt];
    const std::uint32_t den = m.buf[dt] + 1u;
    std::uint32_t digit = num / den;
    std::int64_t position = sh;
    if (digit == 0 && sh != 0) {
      digit = (256 * num + buf[wt - 1]) / den;
      position = sh - 1;
    } else if (digit == 0) {
      // Equal lengths: walk down from the leading bytes to see whether x is above m.
      std::int64_t i = dt;
      while (i >= 0 && buf[i] == m.buf[i]) --i;
      if (i < 0) {
        news("Alarm, recipe for disaster");
        setint(0);
        return 1;
      }
      if (buf[i] < m.buf[i]) {
        news("Should never see this messg from lonumodulo!");
        return 0;
      }
      digit = 1;
      position = 0;
    }
    d.setint(digit);
    if (position > 0) d.shiftbytes(static_cast<std::int32_t>(position));
    d.mulnum(m);
    d.countlen();
    if (d.len == 0 || !subtrnum(d)) {
      // A pass that removes nothing would repeat forever: give up.
      news("Alarm!! number not changed anymore!!!");
      return -1;
    }
    const int order = compnum(m);
    if (order < 0) return 1;
    if (order == 0) {
      setint(0);
      return 1;
    }
  }
}

int longnumber::estdivnum(longnumber& y, longnumber& rest) {
  y.countlen();
  countlen();
  if (y.len == 0) {
    news("div by 0 rejected");
    return -1;
  }
  if (const auto result = settle_by_order(*this, y, rest)) return *result;
  std::uint32_t y16 = 0;
  const std::int32_t ey = y.lead16(y16);
  longnumber quotient, digit;
  quotient.setint(0);
  int passes = 0;
  while (compnum(y) > 0) {
    std::uint32_t x31 = 0;
    const std::int32_t ex = lead31(x31);
    digit.setint(static_cast<std::uint32_t>(x31 / (static_cast<std::uint64_t>(y16) + 1)));
    const std::int64_t shift = static_cast<std::int64_t>(ex) - ey;
    if (shift > 0) digit.shiftleft(static_cast<std::int32_t>(shift));
    if (shift < 0) digit.shiftright(static_cast<std::int32_t>(-shift));
    digit.countlen();
    // x agrees with y in its leading bits: the shifted digit is 0, but y still fits once.
    if (digit.len == 0) digit.setint(1);
    quotient.wordaddnum(digit, 1);
    digit.mulnum(y);
    subtrnum(digit);
    ++passes;
  }
  if (compnum(y) == 0) {
    quotient.incnum();
    rest.setint(0);
    copynum(quotient);
    return passes + 1;
  }
  rest.copynum(*this);
  copynum(quotient);
  return passes;
}

std::int32_t longnumber::lead16(std::uint32_t& out) {
  countlen();
  if (len < 3) {
    out = lowword();
    return 0;
  }
  std::uint32_t top = static_cast<std::uint32_t>(buf[len - 1]) << 16 |
                      static_cast<std::uint32_t>(buf[len - 2]) << 8 | buf[len - 3];
  top <<= 7 - topbit % 8;
  out = (top >> 8) & 0xffffu;
  return topbit - 15;
}

std::int32_t longnumber::lead31(std::uint32_t& out) {
  countlen();
  if (len <= 4) {
    out = lowword();
    if ((out & 0x80000000u) != 0) {
      out >>= 1;
      return 1;
    }
    return 0;
  }
  std::uint64_t top = 0;
  for (std::uint32_t i = 0; i < 5; ++i) top = top << 8 | buf[len - 1 - i];
  top <<= 7 - topbit % 8;
  out = static_cast<std::uint32_t>(top >> 8) >> 1;
  return topbit - 30;
}

}  // namespace mites
