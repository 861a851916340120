#include "longnum/reference.h"

#include "common/news.h"
#include "common/translate.h"

namespace mites::test {

// Shift-and-add multiplication: for each set bit i of b, p = a * 2^i is added into q, and p
// doubles every step. It returns the number of bits scanned, or 0 for a zero operand, where a is
// cleared.
int reference_mulnum(longnumber& a, longnumber& b) {
  longnumber p, q;
  p.setint(0);
  q.setint(0);
  a.countlen();
  b.countlen();
  const std::uint32_t room = a.len + b.len + 2;
  // q is grown to a.len + b.len + 2 bytes before any sum lands in it.
  if (q.size < room) q.resize(room, false);
  if (b.compnum(p) == 0 || a.compnum(p) == 0) {
    a.clearnum();
    return 0;
  }
  p.copynum(a);
  const std::int32_t t = b.highbit();
  // b is nonzero here, so t = 0 means b is 1 and a already holds the product.
  if (t == 0) return 0;
  for (std::int32_t i = 0; i <= t; ++i) {
    if (b.getbit(static_cast<std::uint32_t>(i))) q.wordaddnum(p, 1);
    p.doublenum();
  }
  a.copynum(q);
  return t + 1;
}

namespace {

// The aligned subtraction loop shared by the quotient and remainder forms;
// quotient may be null. Returns the steps, or -1 when the bits run out.
int bitwise_reduce(longnumber& x, longnumber& y, longnumber* quotient, int last) {
  longnumber q;
  // tz, y's lowest set bit, offsets both the subtraction and the quotient bit.
  const std::int32_t tz = y.lowbit();
  q.copynum(y);
  // q starts as y shifted so that its top bit meets x's; n is that shift, the index of the current
  // quotient bit.
  q.shiftleft(x.highbit() - y.highbit());
  std::int32_t n = x.highbit() - y.highbit();
  int steps = 0;
  for (;;) {
    std::int32_t d = x.highbit() - q.highbit();
    // When x's top has fallen below q's, shiftleft gets the negative d and n drops by the same
    // amount.
    if (d < 0) {
      q.shiftleft(d);
      n += d;
      d = 0;
    }
    bool subtract = d > 0;
    // Equal tops: subtract only if x's bits below the top are not less than y's bits below its
    // top.
    if (d == 0) subtract = x.restcompare(x.highbit() - 1, y, y.highbit() - 1, tz) >= 0;
    if (subtract) {
      if (quotient != nullptr) {
        quotient->setbit(n, true);
        quotient->countlen();
      }
      x.subtrnum(q, n + tz);
      x.countlen();
      ++steps;
      // last tracks x against y after each subtraction, and the loop ends once x < y.
      last = x.compnum(y);
    }
    q.halfnum();
    --n;
    // n running out while x is still at least y posts an error and returns -1.
    if (n < 0) {
      if (last < 0) return steps;
      shownews(tr("Error in d_qqq \n cannot set neg index-bit"));
      return -1;
    }
    if (last < 0) return steps;
  }
}

}  // namespace

int reference_divnum_qqq(longnumber& x, longnumber& y, longnumber& rest) {
  longnumber r;
  y.countlen(true);
  x.countlen(true);
  if (y.len == 0) {
    shownews(tr("Division by 0 in divnum_qqq"));
    rest.setint(0);
    return -1;
  }
  const int c = x.compnum(y);
  if (c == 0) {
    x.setint(1);
    rest.setint(0);
    return 0;
  }
  if (c < 0) {
    rest.copynum(x);
    x.setint(0);
    return 0;
  }
  // y.topbit is 0 only when y is 1; rest becomes 0 and x is kept as its own quotient.
  if (y.topbit == 0) {
    rest.setint(0);
    return 0;
  }
  r.setint(0);
  // The quotient needs at most x.len - y.len + 1 bytes; r is given a few more.
  const std::uint32_t room = x.len - y.len + 4;
  if (r.size < room) r.resize(room, false);
  const int steps = bitwise_reduce(x, y, &r, c);
  if (steps < 0) return -1;
  rest.copynum(x);
  x.copynum(r);
  return steps;
}

int reference_lonumodulo_qqq(longnumber& x, longnumber& m) {
  m.countlen(true);
  x.countlen(true);
  if (m.len == 0) {
    shownews(tr("Division by 0 in lonumodulo_qqq"));
    x.setint(0);
    return -1;
  }
  const int c = x.compnum(m);
  if (c < 0) return 0;
  // Equal values or m = 1 leave a zero remainder.
  if (c == 0 || m.topbit == 0) {
    x.setint(0);
    return 0;
  }
  return bitwise_reduce(x, m, nullptr, c);
}

namespace {

struct Digit {
  std::uint32_t value;
  std::int64_t position, wt;
};

// Step 2 to 5 of a pass: the digit from the leading byte (or two) of w over
// the divisor's leading byte plus one.
Digit estimate(const longnumber& w, const longnumber& y) {
  // dt and wt are the top byte indexes of y and w, and sh is the byte shift of the digit.
  const std::int64_t dt = y.len - 1, wt = w.len - 1, sh = wt - dt;
  const std::uint32_t num = w.buf[wt], den = y.buf[dt] + 1u;
  // Example: w's top byte 200 and y's 99 give den 100 and digit 2 at shift sh.
  if (num / den > 0) return {num / den, sh, wt};
  // If one byte gives 0, two bytes are used one position lower; for example, tops 50 and 99 with
  // sh = 1 give (256 * 50 + next byte) / 100 at shift 0.
  if (num + 1 < den || sh != 0) return {(256 * num + w.buf[wt - 1]) / den, sh - 1, wt - 1};
  // Reached only when sh is 0 and num + 1 equals den, so the digit is 1 unless num is 0.
  return {num != 0 ? 1u : 0u, 0, wt};
}

void add_at(longnumber& number, const Digit& d) {
  // A zero digit adds nothing, so sqeeze is not called for it.
  if (d.value != 0) longnumber::sqeeze(d.value, number.buf, static_cast<std::uint32_t>(d.position), number.size);
}

// The opening shared by both: -1, 0 or 1 when it settles the division, 2 to go on.
int opening(longnumber& x, longnumber& y, longnumber& rest, int equal_result) {
  y.countlen(true);
  x.countlen(true);
  if (y.len == 0) {
    shownews(tr("div by 0 rejected"));
    return -1;
  }
  if (rest.size < x.size && !rest.resize(x.size, false)) return -1;
  const int c = x.compnum(y);
  if (c == 0) {
    rest.setint(0);
    x.setint(1);
    return equal_result;
  }
  if (c < 0) {
    rest.copynum(x);
    x.setint(0);
    return 1;
  }
  return 2;
}

}  // namespace

// rest gathers the quotient digits, and each pass recomputes w = x - rest * y from the untouched x
// until w < y. It returns the number of passes.
int reference_sqdivrest(longnumber& x, longnumber& y, longnumber& rest) {
  const int settled = opening(x, y, rest, 0);
  if (settled != 2) return settled;
  longnumber r, w;
  if (r.size < x.size) r.resize(x.size, false);
  if (w.size < x.size) w.resize(x.size, false);
  r.setint(0);
  w.copynum(x);
  rest.setint(0);
  for (int passes = 1;; ++passes) {
    const Digit d = estimate(w, y);
    add_at(rest, d);
    rest.counted = false;
    r.copynum(rest);
    r.squeezemul(y);
    w.copynum(x);
    w.bytesubtr(r);
    const int left = w.compnum(y);
    if (left < 0) {
      r.copynum(w);
      x.copynum(rest);
      rest.copynum(r);
      return passes;
    }
    // A remainder equal to y means one more y fits: the quotient goes up by 1 and the remainder
    // becomes 0.
    if (left == 0) {
      x.copynum(rest);
      x.incnum();
      rest.setint(0);
      return passes;
    }
    w.countlen();
  }
}

// Unlike reference_sqdivrest, each pass subtracts only digit * y from the running w and adds the
// digit into q.
int reference_sqdivnum(longnumber& x, longnumber& y, longnumber& rest) {
  const int settled = opening(x, y, rest, 1);
  if (settled != 2) return settled;
  longnumber q, digit, w;
  if (q.size < x.size) q.resize(x.size, false);
  w.copynum(x);
  for (int passes = 1;; ++passes) {
    const Digit d = estimate(w, y);
    digit.clearnum();
    if (digit.size < x.size) digit.resize(x.size, false);
    add_at(digit, d);
    add_at(q, d);
    q.counted = false;
    digit.counted = false;
    digit.squeezemul(y);
    w.bytesubtr(digit);
    const int left = w.compnum(y);
    if (left < 0) {
      x.copynum(q);
      rest.copynum(w);
      return passes;
    }
    if (left == 0) {
      x.copynum(q);
      x.incnum();
      rest.setint(0);
      return passes;
    }
    w.countlen();
  }
}

// Reads the text from its last character, the least significant digit, adding digit * base^k into
// acc. A bad character posts its position: if it is not the last character, x takes the value of
// the characters to its right and the call succeeds; if it is the last, x becomes 0 and the call
// fails.
bool reference_fromnumeral(longnumber& x, const std::string& text, unsigned base) {
  // Only texts of single-byte characters come here.
  const std::size_t n = text.size();
  if (n == 0) {
    shownews(tr("empty string"));
    return false;
  }
  x.counted = false;
  longnumber acc, ten, pw, d;
  acc.setint(0);
  ten.setint(base);
  pw.setint(1);
  for (std::size_t i = n; i-- > 0;) {
    const char c = text[i];
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) {
      shownews(std::string(base == 10 ? "non_number encountered\n at position "
                                      : "non_hexnumber encountered\n at position ") +
               std::to_string(i));
      if (i != n - 1) {
        x.copynum(acc);
        return true;
      }
      x.setint(0);
      return false;
    }
    d.setint(static_cast<std::uint32_t>(value));
    d.mulnum(pw);
    d.countlen(true);
    // acc is grown to 8 bytes beyond the term's length before the addition.
    if (d.len >= acc.size) acc.resize(d.len + 8, true);
    acc.wordaddnum(d, 0);
    acc.countlen();
    pw.mulnum(ten);
  }
  x.copynum(acc);
  return true;
}

}  // namespace mites::test
