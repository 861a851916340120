// The passes of the two core mixers, written once for both bodies: the index
// policy Ix supplies the reductions modulo n (a LengthIndex for any length, a
// PowerOfTwoIndex with masks when n is a power of two).
//
// Each pass is a small stepper: its state lives in registers and step()
// performs one step. A pass runs its steps in a loop of its own, or in one
// loop with the pass of another lane (bytmixpair): the two lanes' dependency
// chains are independent, so the processor overlaps them.
// Internal to the mix folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "mix/block.h"
#include "mix/modulus.h"

namespace mites::detail {

// The reductions of a power-of-two length: every x mod n is x AND (n - 1).
struct PowerOfTwoIndex {
  std::uint32_t n;
  std::uint32_t of_byte(std::uint32_t v) const { return v & (n - 1); }
  std::uint32_t below_2n(std::uint32_t x) const { return x & (n - 1); }
  std::uint32_t of(std::uint32_t x) const { return x & (n - 1); }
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

// The running sum stays in a register: reading it back from the block would
// put a store-to-load round trip on every step.
struct ChainPass {
  byte* w;
  byte b;
  byte sum;
  ChainPass(byte* block, byte a, byte b_) : w(block), b(b_), sum(static_cast<byte>(block[0] + a)) {
    w[0] = sum;
  }
  void forward(std::uint32_t i) {
    sum = static_cast<byte>(w[i] + b + sum);
    w[i] = sum;
  }
  void backward(std::uint32_t i) {
    sum = static_cast<byte>(w[i - 1] + b + sum);
    w[i - 1] = sum;
  }
};

// Mixer A, pass 1, in place.
template <class Ix>
struct MixaPass1 {
  Ix ix;
  byte* w;
  std::uint32_t j257 = 0;  // j mod 257

  void step(std::uint32_t j) {
    const std::uint32_t t = ix.below_2n(j + ix.of_byte(w[ix.of_byte(w[j])]));
    const std::uint32_t x = w[j] ^ (bit_mask(t, 2) & 0xffu);
    w[j] = static_cast<byte>(x);  // read back below when t = j
    const std::uint32_t d = mod257(x * w[t] + j257);
    w[j] = static_cast<byte>((j + d) ^ bit_mask(t, 0));
    w[t] = rotbyte(w[t], j);
    j257 = next_mod257(j257);
  }
};

// Mixer A, pass 2: reads w (complementing some of its bytes on the way) and
// writes c, which must start as a copy of w. p ends as the final position.
template <class Ix>
struct MixaPass2 {
  Ix ix;
  byte* w;
  byte* c;
  std::uint32_t p;
  std::uint32_t k257 = 0;  // k mod 257

  void step(std::uint32_t k) {
    const std::uint32_t pos = ix.below_2n(k + ix.of_byte(w[ix.of_byte(w[ix.below_2n(k + p)])]));
    w[k] = static_cast<byte>(w[k] ^ bit_mask(pos, 2));
    const std::uint32_t d = mod257(static_cast<std::uint32_t>(w[pos]) * w[p] + k257);
    const std::uint32_t v = (d + k + (d >> 8)) ^ bit_mask(pos, 0);
    c[p] = rotbyte(static_cast<byte>(v), p);
    p = pos;
    k257 = next_mod257(k257);
  }
};

// Mixer B, pass 1, in place.
template <class Ix>
struct MixbPass1 {
  Ix ix;
  byte* w;

  void step(std::uint32_t j, std::uint32_t next) {
    const std::uint32_t x = w[j];
    const std::uint32_t t = ix.of_byte(w[ix.of(w[next] * x)]);
    const std::uint32_t added = rotbyte(w[t], t + j) & differ_mask(t, j);
    w[j] = static_cast<byte>(x + added + j + 63);
    w[t] = static_cast<byte>(w[t] ^ ~bit_mask(j, 0));  // complemented on even steps
  }
};

// Mixer B, pass 2, in place; p ends as s, u as v.
template <class Ix>
struct MixbPass2 {
  Ix ix;
  byte* w;
  std::uint32_t p = 0;
  std::uint32_t u = 0;

  void step(std::uint32_t k) {
    const std::uint32_t y = w[p];
    u = ix.of_byte(y);
    const std::uint32_t added = rotbyte(w[u], p + u) & differ_mask(u, p);
    w[p] = static_cast<byte>(y + added + k + 63);
    w[u] = static_cast<byte>(w[u] ^ bit_mask(k, 0));  // complemented on odd steps
    p = ix.below_2n(ix.below_2n(p + u) + k);
  }
};

// Pass 3 of both mixers: 2n steps, each rotating the visited byte by one of two
// running amounts and adding it to the other.
template <class Ix>
struct FinalPass {
  Ix ix;
  byte* w;
  std::uint32_t q;
  std::uint32_t sum_a;
  std::uint32_t sum_b;

  // lm is l mod n.
  void step(std::uint32_t lm, std::uint32_t l) {
    q = ix.of_byte(w[ix.below_2n(lm + q)]);
    const std::uint32_t e = w[q];
    const std::uint32_t set = bit_mask(e, l & 7u);
    w[q] = rotbyte(static_cast<byte>(e), (sum_a & set) | (sum_b & ~set));
    sum_b += e & set;
    sum_a += e & ~set;
  }
};

template <class Ix>
FinalPass<Ix> mixa_final(Ix ix, byte* w, std::uint32_t s) {
  return {ix, w, s, s, 2 * s};
}

template <class Ix>
FinalPass<Ix> mixb_final(Ix ix, byte* w, const MixbPass2<Ix>& pass2) {
  return {ix, w, pass2.p, pass2.p, pass2.p + pass2.u};
}

// Runs the steps of one pass, or of two passes side by side.
template <class... Pass>
void run_steps(std::uint32_t n, Pass&... pass) {
  for (std::uint32_t i = 0; i < n; ++i) (pass.step(i), ...);
}

template <class... Pass>
void run_mixb_pass1(std::uint32_t n, Pass&... pass) {
  for (std::uint32_t j = 0; j + 1 < n; ++j) (pass.step(j, j + 1), ...);
  (pass.step(n - 1, 0), ...);
}

template <class... Pass>
void run_final(std::uint32_t n, Pass&... pass) {
  for (std::uint32_t lm = 0; lm < n; ++lm) (pass.step(lm, lm), ...);
  for (std::uint32_t lm = 0; lm < n; ++lm) (pass.step(lm, n + lm), ...);
}

template <class... Chain>
void run_chain(std::uint32_t n, Chain... chain) {
  for (std::uint32_t i = 1; i < n; ++i) (chain.forward(i), ...);
  for (std::uint32_t i = n - 1; i >= 1; --i) (chain.backward(i), ...);
}

// One iteration of mixer A on w; spare is a second n-byte block. Afterwards
// w points at the block that holds the result and spare at the other one.
template <class Ix>
void mixa_iteration(Ix ix, std::uint32_t n, byte*& w, byte*& spare) {
  MixaPass1<Ix> pass1{ix, w};
  run_steps(n, pass1);
  std::memcpy(spare, w, n);
  MixaPass2<Ix> pass2{ix, w, spare, n >> 1};
  run_steps(n, pass2);
  std::swap(w, spare);
  FinalPass<Ix> pass3 = mixa_final(ix, w, pass2.p);
  run_final(n, pass3);
}

// One iteration of mixer B on w, in place.
template <class Ix>
void mixb_iteration(Ix ix, std::uint32_t n, byte* w) {
  MixbPass1<Ix> pass1{ix, w};
  run_mixb_pass1(n, pass1);
  MixbPass2<Ix> pass2{ix, w};
  run_steps(n, pass2);
  FinalPass<Ix> pass3 = mixb_final(ix, w, pass2);
  run_final(n, pass3);
}

// One iteration of mixer A on the lane a (with its spare block) and one of
// mixer B on the lane b, step by step in the same loops.
template <class Ix>
void mixa_mixb_iteration(Ix ix, std::uint32_t n, byte*& a, byte*& a_spare, byte* b) {
  MixaPass1<Ix> a1{ix, a};
  MixbPass1<Ix> b1{ix, b};
  for (std::uint32_t j = 0; j + 1 < n; ++j) {
    a1.step(j);
    b1.step(j, j + 1);
  }
  a1.step(n - 1);
  b1.step(n - 1, 0);
  std::memcpy(a_spare, a, n);
  MixaPass2<Ix> a2{ix, a, a_spare, n >> 1};
  MixbPass2<Ix> b2{ix, b};
  run_steps(n, a2, b2);
  std::swap(a, a_spare);
  FinalPass<Ix> a3 = mixa_final(ix, a, a2.p);
  FinalPass<Ix> b3 = mixb_final(ix, b, b2);
  run_final(n, a3, b3);
}

}  // namespace mites::detail
