#include "longnum/reference.h"

#include "common/news.h"
#include "common/translate.h"

namespace mites::test {

int reference_mulnum(longnumber& a, longnumber& b) {
  longnumber p, q;
  p.setint(0);
  q.setint(0);
  a.countlen();
  b.countlen();
  const std::uint32_t room = a.len + b.len + 2;
  if (q.size < room) q.resize(room, false);
  if (b.compnum(p) == 0 || a.compnum(p) == 0) {
    a.clearnum();
    return 0;
  }
  p.copynum(a);
  const std::int32_t t = b.highbit();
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
  const std::int32_t tz = y.lowbit();
  q.copynum(y);
  q.shiftleft(x.highbit() - y.highbit());
  std::int32_t n = x.highbit() - y.highbit();
  int steps = 0;
  for (;;) {
    std::int32_t d = x.highbit() - q.highbit();
    if (d < 0) {
      q.shiftleft(d);
      n += d;
      d = 0;
    }
    bool subtract = d > 0;
    if (d == 0) subtract = x.restcompare(x.highbit() - 1, y, y.highbit() - 1, tz) >= 0;
    if (subtract) {
      if (quotient != nullptr) {
        quotient->setbit(n, true);
        quotient->countlen();
      }
      x.subtrnum(q, n + tz);
      x.countlen();
      ++steps;
      last = x.compnum(y);
    }
    q.halfnum();
    --n;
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
  if (y.topbit == 0) {
    rest.setint(0);
    return 0;
  }
  r.setint(0);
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
  if (c == 0 || m.topbit == 0) {
    x.setint(0);
    return 0;
  }
  return bitwise_reduce(x, m, nullptr, c);
}

}  // namespace mites::test
