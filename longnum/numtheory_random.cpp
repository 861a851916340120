// Random values from the C library's generator, and the deterministic stirring
// of a value's bytes through the chain and the two core mixers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "common/random.h"
#include "longnum/numtheory.h"
#include "longnum/internal.h"
#include "mix/bytes.h"
#include "mix/mixers.h"

namespace mites {

using longnum_detail::news;

namespace {

constexpr const char* too_short_warning = "Warning!!!\n Random Longnumber too short\n WEAK random numbers!";

std::atomic<bool> weak_random_warning{true};

}  // namespace

void set_weak_random_warning(bool pending) { weak_random_warning = pending; }

bool weak_random_warning_pending() { return weak_random_warning; }

void makerand(longnumber& x, int n) {
  // A negative count draws nothing, like zero (its n + 1 would be no size).
  const std::uint32_t count = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  if (!x.resize(count + 1, false)) {
    news("err in makerand");
    return;
  }
  bool all_zero = true;
  if (count > 0) seed_c_random_once();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (weak_random_warning.exchange(false)) news("Warning, using weak random numbers");
    x.buf[i] = static_cast<std::uint8_t>(std::rand() & 0xff);
    all_zero = all_zero && x.buf[i] == 0;
  }
  x.buf[count] = 0;
  if (all_zero) x.incnum();
  x.countlen(true);
}

bool chainnum(longnumber& x, std::uint8_t a, std::uint8_t b, std::uint8_t mode) {
  x.countlen();
  if (x.size == 0 || x.len == 0) return false;
  // The last allocated byte stays out of the chains.
  const std::uint32_t n = x.size - 1;
  const std::uint32_t len = x.len;
  std::uint8_t* w = x.buf;
  w[0] = static_cast<std::uint8_t>(w[0] + a);
  for (std::uint32_t i = 1; i < n; ++i) w[i] = static_cast<std::uint8_t>(w[i] + b + w[i - 1]);
  if (mode == 2) {
    w[len - 1] = static_cast<std::uint8_t>(w[len - 1] + a);
    for (std::uint32_t i = n; i > 1; --i) w[i - 2] = static_cast<std::uint8_t>(w[i - 2] + b + w[i - 1]);
  }
  x.counted = false;
  return true;
}

namespace {

// Pass 3 of both mixers on a one-byte block: every index is 0, so the walk
// visits the byte twice, rotating it by A or B as its bits say.
std::uint8_t single_byte_pass3(std::uint8_t w, std::uint8_t a, std::uint8_t b) {
  for (unsigned l = 0; l < 2; ++l) {
    const std::uint8_t e = w;
    if (((e >> l) & 1) != 0) {
      w = rotbyte(e, a % 8u);
      b = static_cast<std::uint8_t>(b + e);
    } else {
      w = rotbyte(e, b % 8u);
      a = static_cast<std::uint8_t>(a + e);
    }
  }
  return w;
}

// The mixers' passes with n = 1, which the block mixers refuse: every
// reduction modulo n is 0, and so are the final positions of pass 2.
std::uint8_t single_byte_mixa(std::uint8_t w) {
  w = static_cast<std::uint8_t>(w * w % 257u);
  const unsigned d = w * w % 257u;
  w = static_cast<std::uint8_t>(d + d / 256u);
  return single_byte_pass3(w, 0, 0);
}

std::uint8_t single_byte_mixb(std::uint8_t w) {
  w = static_cast<std::uint8_t>(~(w + 63u));
  w = static_cast<std::uint8_t>(w + 63u);
  return single_byte_pass3(w, 0, 0);
}

// count iterations of a mixer over the first size - 1 bytes of x.
template <class BlockMixer, class ByteMixer>
bool mix_number(longnumber& x, int count, BlockMixer block_mixer, ByteMixer byte_mixer) {
  x.countlen();
  if (x.len < 2) return false;
  const std::uint32_t n = x.size - 1;
  if (n == 1) {
    for (int i = 0; i < count; ++i) x.buf[0] = byte_mixer(x.buf[0]);
  } else {
    block_mixer(static_cast<std::int32_t>(n), x.buf, x.buf, count);
  }
  x.counted = false;
  return true;
}

// After stirring, the value keeps at least its former significant length L.
void repair_length(longnumber& x, std::uint32_t length) {
  x.countlen(true);
  if (x.len >= length) return;
  x.buf[length - 1] = static_cast<std::uint8_t>(length * x.len);
  x.countlen(true);
  if (x.len >= length) return;
  x.buf[length - 1] = 42;
  x.countlen(true);
}

// The start of both stirrings: the length to keep, or 0 for a value too short to stir.
std::uint32_t stir_length(longnumber& x, int warn) {
  x.countlen(true);
  const std::uint32_t length = x.len;
  if (length <= 1) return 0;
  if (warn == 1 && length <= 24) news(too_short_warning);
  return length;
}

bool stir_lane(longnumber& x, int count, std::uint8_t a, std::uint8_t b, bool a_first) {
  for (int i = 0; i < count; ++i) {
    if (!chainnum(x, a, b, 2)) return false;
    if (a_first ? !(mixnuma(x, 1) && mixnumb(x, 1)) : !(mixnumb(x, 1) && mixnuma(x, 1))) return false;
  }
  return true;
}

}  // namespace

bool mixnuma(longnumber& x, int count) { return mix_number(x, count, bytmixa, single_byte_mixa); }

bool mixnumb(longnumber& x, int count) { return mix_number(x, count, bytmixb, single_byte_mixb); }

bool stirrand(longnumber& x, int count, int warn) {
  const std::uint32_t length = stir_length(x, warn);
  if (length == 0) return false;
  if (!stir_lane(x, count, 127, 1, true)) return false;
  repair_length(x, length);
  return true;
}

bool stirrand2(longnumber& x, int count, int warn) {
  const std::uint32_t length = stir_length(x, warn);
  if (length == 0) return false;
  longnumber other_lane;
  other_lane.copynum(x);
  if (count > 0 && (!stir_lane(x, count, 127, 1, true) || !stir_lane(other_lane, count, 63, 7, false))) {
    return false;
  }
  for (std::uint32_t i = 0; i < x.size; ++i) x.buf[i] ^= other_lane.buf[i];
  repair_length(x, length);
  return true;
}

bool poolrand(longnumber& x, int count, longnumber* other, int size, int minsize, int warn) {
  x.countlen(true);
  if (other != nullptr) other->countlen(true);
  const std::uint32_t other_len = other != nullptr ? other->len : 0;
  const std::int64_t joined = std::int64_t{x.size} + other_len;
  const std::int64_t total = std::max({std::int64_t{size}, std::int64_t{minsize}, joined});
  if (total < 2) return false;

  longnumber pool;
  pool.copynum(x);
  if (other != nullptr) pool.appendnum(*other);
  pool.resize(static_cast<std::uint32_t>(total), true);
  // The pool is filled up with the two values repeated; a zero value has no
  // bytes to repeat and adds nothing.
  for (std::int64_t i = joined; i < total; ++i) {
    std::uint8_t filler = x.len > 0 ? x.buf[i % x.len] : 0;
    if (other != nullptr && other_len > 0) filler ^= other->buf[i % other_len];
    pool.buf[i] = filler;
  }
  if (warn == 1 && total <= 24) news(too_short_warning);
  const bool ok = stirrand2(pool, count, 0);
  pool.countlen(true);

  // A size below 1 is refused by resize (with its warning); nothing is copied.
  if (!x.resize(static_cast<std::uint32_t>(std::max(size, 0)), false)) return ok;
  const std::int64_t offset = (total - size) / 2;
  for (std::int64_t i = 0; i < size; ++i) x.buf[i] = pool.buf[offset + i];
  x.counted = false;
  return ok;
}

}  // namespace mites
