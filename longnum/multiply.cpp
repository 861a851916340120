// Word-wise addition and the products.
#include <algorithm>
#include <cstring>

#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

int longnumber::carry_into(std::uint32_t start, unsigned carry) {
  for (std::uint32_t i = start; carry != 0; ++i) {
    if (i >= size) {
      news("overflow in add\n care for carry!");
      return 1;
    }
    buf[i] = static_cast<byte>(buf[i] + 1);
    carry = buf[i] == 0 ? 1 : 0;
  }
  return 0;
}

int longnumber::wordaddnum(longnumber& b, int ordered) {
  if (ordered == 1) {
    b.countlen();
    countlen();
    if (compnum(b) < 0) {
      // The longer operand becomes the accumulator.
      longnumber t;
      t.copynum(b);
      const int result = t.wordaddnum(*this, 0);
      copynum(t);
      return result;
    }
  }
  countlen();
  b.countlen();
  if (static_cast<std::uint64_t>(len) + 4 > size &&
      !resize_checked(static_cast<std::uint64_t>(len) + 4, true)) {
    news("resize-error 1 in addnum");
    return -1;
  }
  // An unordered call with b longer than this whole buffer would reach past
  // its end: the buffer first takes b's length.
  if (b.len > size && !resize_checked(static_cast<std::uint64_t>(b.len) + 4, true)) {
    news("resize-error 1 in addnum");
    return -1;
  }
  const std::uint32_t words = b.len / 4;
  std::uint64_t carry = 0;
  for (std::uint32_t j = 0; j < words; ++j) {
    const std::uint64_t sum = static_cast<std::uint64_t>(load32(buf + 4 * j)) + load32(b.buf + 4 * j) + carry;
    store32(buf + 4 * j, static_cast<std::uint32_t>(sum));
    carry = sum >> 32;
  }
  for (std::uint32_t i = 4 * words; i < b.len; ++i) {
    const unsigned sum = buf[i] + b.buf[i] + static_cast<unsigned>(carry);
    buf[i] = static_cast<byte>(sum);
    carry = sum >> 8;
  }
  const int result = carry_into(b.len, static_cast<unsigned>(carry));
  counted = false;
  return result;
}

int longnumber::mulnum(longnumber& b) {
  countlen();
  b.countlen();
  if (b.len == 0 || len == 0) {
    clearnum();
    return 0;
  }
  const std::int32_t t = b.topbit;
  if (t == 0) return 0;
  const kernel::natural factor = natural_of(*this);
  const kernel::natural product = &b == this ? kernel::square(factor) : kernel::multiply(factor, natural_of(b));
  leave(*this, product, mulnum_product(*this, b));
  return t + 1;
}

int longnumber::mulnumgap(longnumber& b) {
  countlen();
  b.countlen();
  longnumber p, q;
  p.setint(0);
  q.setint(0);
  const std::uint64_t room = static_cast<std::uint64_t>(len) + b.len + 2;
  if (q.size < room) q.resize_checked(room, false);
  if (b.len == 0 || len == 0) {
    clearnum();
    return 0;
  }
  p.copynum(*this);
  const std::int32_t t = b.highbit();
  if (t == 0) return 0;
  // p stands for a * 2^(the last set bit); gap counts the places since then.
  std::int32_t gap = 0;
  for (std::int32_t i = 0; i <= t; ++i) {
    if (b.getbit(static_cast<std::uint32_t>(i))) {
      p.shiftleft(gap);
      q.wordaddnum(p, 1);
      gap = 1;
    } else {
      ++gap;
    }
  }
  copynum(q);
  return t + 1;
}

int longnumber::squeezemul(longnumber& b) {
  b.countlen();
  countlen();
  // The partial sums never exceed the product, which fits len(a) + len(b)
  // bytes, so the carries of the byte-wise form never run out of room.
  const kernel::natural factor = natural_of(*this);
  const kernel::natural product = &b == this ? kernel::square(factor) : kernel::multiply(factor, natural_of(b));
  if (!leave(*this, product, squeezemul_product(*this, b))) {
    news("ERROR");
    return -1;
  }
  return 0;
}

}  // namespace mites
