// The passes of the two core mixers, written once for both bodies: the index
// policy Ix supplies the reductions modulo n (a Modulus for any length, a
// PowerOfTwoIndex with masks when n is a power of two).
// Internal to the mix folder.
#pragma once

#include <cstdint>
#include <cstring>

#include "mix/block.h"
#include "mix/modulus.h"

namespace mites::detail {

// The reductions of a power-of-two length: every x mod n is x AND (n - 1).
struct PowerOfTwoIndex {
  std::uint32_t mask;
  std::uint32_t of_byte(std::uint32_t v) const { return v & mask; }
  std::uint32_t below_2n(std::uint32_t x) const { return x & mask; }
  std::uint32_t of(std::uint32_t x) const { return x & mask; }
};

// All ones when bit b of v is set, else zero. The tests on data bits are
// unpredictable, so every one of them becomes a mask instead of a branch.
inline std::uint32_t bit_mask(std::uint32_t v, unsigned b) { return 0u - ((v >> b) & 1u); }

// All ones when a differs from b, else zero.
inline std::uint32_t differ_mask(std::uint32_t a, std::uint32_t b) {
  return 0u - static_cast<std::uint32_t>(a != b);
}

// p mod 257 for p < 65536: 256 is -1 modulo 257.
inline std::uint32_t mod257(std::uint32_t p) {
  const auto r = static_cast<std::int32_t>(p & 0xffu) - static_cast<std::int32_t>(p >> 8);
  return static_cast<std::uint32_t>(r + (257 & (r >> 31)));
}

inline std::uint32_t next_mod257(std::uint32_t r) { return r == 256u ? 0u : r + 1u; }

// Pass 3 of both mixers: 2n steps, each rotating the visited byte by one of two
// running amounts and adding it to the other.
template <class Ix>
void final_pass(const Ix& ix, std::uint32_t n, byte* w, std::uint32_t s, byte a, byte b) {
  std::uint32_t q = s;
  std::uint32_t l = 0;
  std::uint32_t sum_a = a;
  std::uint32_t sum_b = b;
  for (int half = 0; half < 2; ++half) {
    for (std::uint32_t lm = 0; lm < n; ++lm, ++l) {
      q = ix.of_byte(w[ix.below_2n(lm + q)]);
      const std::uint32_t e = w[q];
      const std::uint32_t set = bit_mask(e, l & 7u);
      w[q] = rotbyte(static_cast<byte>(e), (sum_a & set) | (sum_b & ~set));
      sum_b += e & set;
      sum_a += e & ~set;
    }
  }
}

template <class Ix>
void mixa_pass1(const Ix& ix, std::uint32_t n, byte* w) {
  std::uint32_t j257 = 0;
  for (std::uint32_t j = 0; j < n; ++j, j257 = next_mod257(j257)) {
    const std::uint32_t t = ix.below_2n(j + ix.of_byte(w[ix.of_byte(w[j])]));
    const std::uint32_t x = w[j] ^ (bit_mask(t, 2) & 0xffu);
    w[j] = static_cast<byte>(x);  // read back below when t = j
    const std::uint32_t d = mod257(x * w[t] + j257);
    w[j] = static_cast<byte>((j + d) ^ bit_mask(t, 0));
    w[t] = rotbyte(w[t], j);
  }
}

// Reads w (complementing some of its bytes on the way), writes c, which must
// start as a copy of w. Returns the final position.
template <class Ix>
std::uint32_t mixa_pass2(const Ix& ix, std::uint32_t n, byte* w, byte* c) {
  std::uint32_t p = n >> 1;
  std::uint32_t k257 = 0;
  for (std::uint32_t k = 0; k < n; ++k, k257 = next_mod257(k257)) {
    const std::uint32_t pos = ix.below_2n(k + ix.of_byte(w[ix.of_byte(w[ix.below_2n(k + p)])]));
    w[k] = static_cast<byte>(w[k] ^ bit_mask(pos, 2));
    const std::uint32_t d = mod257(static_cast<std::uint32_t>(w[pos]) * w[p] + k257);
    const std::uint32_t v = (d + k + (d >> 8)) ^ bit_mask(pos, 0);
    c[p] = rotbyte(static_cast<byte>(v), p);
    p = pos;
  }
  return p;
}

// count iterations of mixer A on w; spare is a second n-byte block. Returns
// the block that holds the result (w or spare).
template <class Ix>
byte* mixa_iterations(const Ix& ix, std::uint32_t n, byte* w, byte* spare, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    mixa_pass1(ix, n, w);
    std::memcpy(spare, w, n);
    const std::uint32_t s = mixa_pass2(ix, n, w, spare);
    std::swap(w, spare);
    final_pass(ix, n, w, s, static_cast<byte>(s), static_cast<byte>(2 * s));
  }
  return w;
}

template <class Ix>
void mixb_pass1(const Ix& ix, std::uint32_t n, byte* w) {
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t next = j + 1 == n ? 0 : j + 1;
    const std::uint32_t x = w[j];
    const std::uint32_t t = ix.of_byte(w[ix.of(w[next] * x)]);
    const std::uint32_t added = rotbyte(w[t], t + j) & differ_mask(t, j);
    w[j] = static_cast<byte>(x + added + j + 63);
    w[t] = static_cast<byte>(w[t] ^ ~bit_mask(j, 0));  // complemented on even steps
  }
}

struct MixbPass2Result {
  std::uint32_t s;
  std::uint32_t v;
};

template <class Ix>
MixbPass2Result mixb_pass2(const Ix& ix, std::uint32_t n, byte* w) {
  std::uint32_t p = 0;
  std::uint32_t u = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t y = w[p];
    u = ix.of_byte(y);
    const std::uint32_t added = rotbyte(w[u], p + u) & differ_mask(u, p);
    w[p] = static_cast<byte>(y + added + k + 63);
    w[u] = static_cast<byte>(w[u] ^ bit_mask(k, 0));  // complemented on odd steps
    p = ix.below_2n(ix.below_2n(p + u) + k);
  }
  return {p, u};
}

// count iterations of mixer B on w, in place.
template <class Ix>
void mixb_iterations(const Ix& ix, std::uint32_t n, byte* w, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    mixb_pass1(ix, n, w);
    const MixbPass2Result r = mixb_pass2(ix, n, w);
    final_pass(ix, n, w, r.s, static_cast<byte>(r.s), static_cast<byte>(r.s + r.v));
  }
}

inline void chain_in_place(std::uint32_t n, byte* w, byte a, byte b) {
  w[0] = static_cast<byte>(w[0] + a);
  for (std::uint32_t i = 1; i < n; ++i) w[i] = static_cast<byte>(w[i] + b + w[i - 1]);
  for (std::uint32_t i = n - 1; i >= 1; --i) w[i - 1] = static_cast<byte>(w[i - 1] + b + w[i]);
}

}  // namespace mites::detail
