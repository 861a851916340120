// Word-wise addition and the products.
#include <algorithm>
#include <cstring>

#include "longnum/internal.h"
#include "longnum/limbs.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

namespace {

// Significant bytes of a value whose top bit is bit t.
std::uint64_t len_of_topbit(std::int64_t t) { return static_cast<std::uint64_t>(t / 8 + 1); }

}  // namespace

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
  limbs::number product = limbs::multiply(limbs::from_bytes(buf, len), limbs::from_bytes(b.buf, b.len));

  // The size the shift-and-add leaves behind: the accumulator is a copy of
  // the last addend a * 2^t, whose buffer grew by the word headroom of each
  // doubling before it and, if too tight, by four bytes for the addition.
  const std::int64_t top = topbit;
  const std::uint64_t addend_len = len_of_topbit(top + t);
  const std::uint64_t addend_size = std::max<std::uint64_t>(size, word_headroom(static_cast<std::uint32_t>(
                                                                       len_of_topbit(top + t - 1))));
  const std::uint64_t final_size = addend_len + 4 > addend_size ? addend_len + 4 : addend_size;
  if (!resize_checked(final_size, false)) return t + 1;
  limbs::to_bytes(product, buf, size);
  // The copy carries the addend's counts, made stale by the addition.
  len = static_cast<std::uint32_t>(addend_len);
  topbit = static_cast<std::int32_t>(top + t);
  counted = false;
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
  const std::uint64_t n = static_cast<std::uint64_t>(len) + b.len;
  if (size < n && !resize_checked(n, true)) {
    news("ERROR");
    return -1;
  }
  // The partial sums never exceed the product, which fits n bytes, so the
  // carries of the byte-wise form never run out of room.
  limbs::number product = limbs::multiply(limbs::from_bytes(buf, len), limbs::from_bytes(b.buf, b.len));
  limbs::to_bytes(product, buf, n);
  counted = false;
  return 0;
}

}  // namespace mites
