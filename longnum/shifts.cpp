// Doubling, halving and shifts by bytes and bits.
#include <cstdint>
#include <cstring>

#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

void longnumber::shift_bits_up(std::uint32_t count, unsigned k) {
  // From the top byte down, each byte taking the top bits of the (unshifted) byte below.
  for (std::uint32_t i = count; i > 1; --i) {
    buf[i - 1] = static_cast<byte>(buf[i - 1] << k | buf[i - 2] >> (8 - k));
  }
  if (count > 0) buf[0] = static_cast<byte>(buf[0] << k);
}

void longnumber::shift_bits_down(std::uint32_t count, unsigned k) {
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    buf[i] = static_cast<byte>(buf[i] >> k | buf[i + 1] << (8 - k));
  }
  if (count > 0) buf[count - 1] = static_cast<byte>(buf[count - 1] >> k);
}

void longnumber::shift_word_bits(unsigned k, bool up) {
  if (k == 0) return;
  if (!word_headroom_grow()) return;
  // Whole words through the one holding the byte above the top byte, which takes the bits carried up.
  const std::uint32_t count = 4 * (len / 4) + 4;
  if (up) {
    shift_bits_up(count, k);
  } else {
    shift_bits_down(count, k);
  }
  counted = false;
  countlen();
}

void longnumber::doublenum() {
  countlen();
  if (!word_headroom_grow()) return;
  // The top word has a zero byte above the value, so nothing is lost.
  shift_bits_up(4 * (len / 4) + 4, 1);
  if (len == 0) return;
  ++topbit;
  if (topbit % 8 == 0) ++len;
}

void longnumber::halfnum() {
  countlen();
  if (!word_headroom_grow()) return;
  shift_bits_down(4 * (len / 4) + 4, 1);
  if (len == 0) return;
  --topbit;
  if (topbit < 0 || topbit % 8 == 7) --len;
}

bool longnumber::shiftbytes(std::int32_t n) {
  if (n == 0) return false;
  countlen();
  if (n > 0) {
    const auto up = static_cast<std::uint32_t>(n);
    if (static_cast<std::uint64_t>(size) - len <= static_cast<std::uint64_t>(up) + 1 &&
        !resize_checked(static_cast<std::uint64_t>(len) + up + 2, true)) {
      return false;
    }
    std::memmove(buf + up, buf, len);
    std::memset(buf, 0, up);
  } else {
    const std::uint64_t down = -static_cast<std::int64_t>(n);
    if (down >= len) return setint(0);
    const auto d = static_cast<std::uint32_t>(down);
    std::memmove(buf, buf + d, len - d);
    std::memset(buf + len - d, 0, d);
  }
  counted = false;
  countlen();
  return true;
}

void longnumber::shiftleft(std::int32_t n) {
  if (n == 0) return;
  if (n < 0) {
    // -n does not fit for the most negative n; 2^31 bits down is a whole number of bytes.
    if (n == INT32_MIN) {
      shiftbytes(INT32_MIN / 8);
      return;
    }
    shiftright(-n);
    return;
  }
  countlen();
  if (n >= 8 && !shiftbytes(n / 8)) return;
  shift_word_bits(static_cast<unsigned>(n % 8), true);
}

void longnumber::shiftright(std::int32_t n) {
  if (n == 0) return;
  countlen();
  // q rounds toward minus infinity, so a negative n moves up by bytes and down by k bits.
  const std::int32_t q = n >> 3;
  const auto k = static_cast<unsigned>(n - 8 * q);
  if (q != 0 && !shiftbytes(-q)) return;  // the buffer could not grow
  shift_word_bits(k, false);
}

bool longnumber::bitshiftup(std::uint32_t n) {
  countlen();
  if (!resize_checked(static_cast<std::uint64_t>(len) + n / 8 + 1, false)) return false;
  const std::uint32_t bytes = n / 8;
  // The new size leaves room for len + bytes bytes and the bits carried out of the top.
  std::memmove(buf + bytes, buf, len);
  std::memset(buf, 0, bytes);
  if (n % 8 != 0) shift_bits_up(size, n % 8);
  counted = false;
  countlen();
  return true;
}

void longnumber::bitshiftdown(std::uint32_t n) {
  countlen();
  const std::uint64_t bits = 8ull * len;
  if (n >= bits) {
    std::memset(buf, 0, len);
  } else {
    const std::uint32_t bytes = n / 8;
    std::memmove(buf, buf + bytes, len - bytes);
    std::memset(buf + len - bytes, 0, bytes);
    if (n % 8 != 0) shift_bits_down(len - bytes, n % 8);
  }
  counted = false;
}

bool longnumber::appendnum(const longnumber& other) {
  const std::uint32_t place = size;
  const std::uint32_t count = other.size;
  if (!resize_checked(static_cast<std::uint64_t>(place) + count, false)) return false;
  // other may be this record, whose bytes now lie at the start of the new buffer.
  std::memcpy(buf + place, other.buf, count);
  countlen(true);
  return true;
}

}  // namespace mites
