// Setting small values, addition, subtraction with borrows, increments and
// decrements at a byte position, and the one-step reduction.
#include <algorithm>
#include <cstring>

#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

bool longnumber::setint(std::uint32_t value) {
  if (size > 0) std::memset(buf, 0, size);
  set_zero_counted();
  if (size <= 5 && !resize(6, true)) return false;
  for (int i = 0; i < 4; ++i) buf[i] = static_cast<byte>(value >> (8 * i));
  counted = false;
  countlen();
  return true;
}

int longnumber::addnum(longnumber& other) {
  other.countlen();
  countlen();
  if (len == size && !resize_checked(static_cast<std::uint64_t>(size) + 2, true)) {
    news("resize-error 1 in addnum");
    return -1;
  }
  if (other.len >= size && !resize_checked(static_cast<std::uint64_t>(other.len) + 2, true)) {
    news("resize-error 2in addnum");
    return -1;
  }
  if (other.len == 0) {
    counted = false;
    return 0;
  }
  unsigned carry = 0;
  const std::uint32_t n = other.len;
  for (std::uint32_t i = 0; i < n; ++i) {
    const unsigned sum = buf[i] + other.buf[i] + carry;
    buf[i] = static_cast<byte>(sum);
    carry = sum >> 8;
  }
  // The growth above left a byte free for the last carry.
  for (std::uint32_t i = n; carry != 0 && i < size; ++i) {
    buf[i] = static_cast<byte>(buf[i] + 1);
    carry = buf[i] == 0 ? 1 : 0;
  }
  counted = false;
  return 0;
}

bool longnumber::word_headroom_grow() {
  const std::uint64_t needed = word_headroom(len);
  if (size >= needed) return true;
  return resize_checked(needed, true);
}

bool longnumber::subtrnum(longnumber& other) { return subtract(other, false, 0); }

bool longnumber::subtrnum(longnumber& other, std::int32_t hint) { return subtract(other, true, hint); }

bool longnumber::subtract(longnumber& other, bool hinted, std::int32_t hint) {
  const int order = compnum(other);
  if (order < 0) {
    news("wrong call on subtrnum");
    return false;
  }
  if (order == 0) {
    clearnum();
    return true;
  }
  countlen();
  other.countlen();
  if (!word_headroom_grow() || !other.word_headroom_grow()) return false;
  const std::uint32_t top = 4 * (other.len / 4);
  // A negative hint helps nothing: subtract everything.
  const std::uint32_t hint_byte = hinted && hint > 0 ? static_cast<std::uint32_t>(hint) / 8 : 0;
  if (hint_byte > top + 3) {
    counted = false;
    return true;
  }
  // From the top word down; a borrow is taken at once from the words above,
  // which already hold the partial difference, so none ever travels downward.
  for (std::int64_t o = top; o >= 0; o -= 4) {
    const auto offset = static_cast<std::uint32_t>(o);
    const std::uint32_t w = load32(buf + offset);
    const std::uint32_t x = load32(other.buf + offset);
    store32(buf + offset, w - x);
    if (w < x) {
      const std::uint32_t start = offset + 4;
      punchcarry(start, start < size ? (size - start) / 4 : 0);
    }
    if (o - 1 < static_cast<std::int64_t>(hint_byte)) break;  // the next word lies below the hint
  }
  counted = false;
  return true;
}

bool longnumber::punchcarry(std::uint32_t start, std::uint32_t count) {
  // Only whole words inside the buffer take part.
  const std::uint64_t inside = start < size ? (size - start) / 4 : 0;
  if (count > inside) count = static_cast<std::uint32_t>(inside);
  for (std::uint32_t k = 0; k < count; ++k) {
    byte* word = buf + start + 4 * static_cast<std::uint64_t>(k);
    const std::uint32_t w = load32(word);
    store32(word, w - 1);
    if (w != 0) return true;
  }
  news("error in Punchthrough!");
  return false;
}

bool longnumber::sqeeze(std::uint32_t c, byte* bytes, std::uint32_t i, std::uint32_t end) {
  while (c != 0) {
    if (i >= end) {
      news("ERROR in sqeeze");
      return false;
    }
    const std::uint32_t sum = bytes[i] + c;
    bytes[i] = static_cast<byte>(sum);
    c = sum >> 8;
    ++i;
  }
  return true;
}

bool longnumber::incnum(std::uint32_t p) {
  countlen();
  if (size == 0) return false;
  const bool done = sqeeze(1, buf, p, size);
  // Even a failed carry has changed bytes (255s became 0s).
  counted = false;
  return done;
}

bool longnumber::decnum(std::uint32_t p) {
  countlen();
  if (len == 0 || p > len - 1) return false;
  // Byte len - 1 is non-zero, so the walk ends there at the latest.
  for (std::uint32_t i = p; i < len; ++i) {
    if (buf[i] != 0) {
      --buf[i];
      if (i == len - 1) counted = false;
      return true;
    }
    buf[i] = 255;
  }
  return false;
}

bool longnumber::bytesubtr(longnumber& other) {
  const int order = compnum(other);
  if (order < 0) return false;
  if (order == 0) {
    std::memset(buf, 0, len);
    counted = false;
    return true;
  }
  // this > other, so the borrow out of other's bytes dies out below len.
  unsigned borrow = 0;
  std::uint32_t i = 0;
  for (; i < other.len; ++i) {
    const unsigned subtrahend = other.buf[i] + borrow;
    borrow = buf[i] < subtrahend ? 1 : 0;
    buf[i] = static_cast<byte>(buf[i] - subtrahend);
  }
  for (; borrow != 0 && i < len; ++i) {
    borrow = buf[i] == 0 ? 1 : 0;
    --buf[i];
  }
  counted = false;
  return true;
}

bool longnumber::cheapmod(longnumber& m) {
  const int order = compnum(m);
  if (order == 0) {
    clearnum();
    return true;
  }
  if (order < 0) return false;
  subtrnum(m);
  countlen();
  return true;
}

int longnumber::overnum(longnumber& divisor, longnumber& out) {
  const std::int32_t hd = divisor.highbit();
  const std::int32_t ha = highbit();
  if (ha == hd) {
    out.setint(0);
    return 0;
  }
  // Compared unsigned, the top bit of zero (-1) counts as the largest.
  if (static_cast<std::uint32_t>(hd) > static_cast<std::uint32_t>(ha)) {
    out.setint(0);
    news("wrong use of overnum");
    return -1;
  }
  out.copynum(*this);
  out.shiftright(hd + 1);
  return ha - hd;
}

}  // namespace mites
