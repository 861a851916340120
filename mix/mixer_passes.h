// The passes of the two core mixers, written once for every body. Two
// policies make a body:
// - the index policy Ix reduces positions modulo n: masks for a power-of-two
//   length (PowerOfTwoIndex), a table, a conditional subtraction and a
//   multiply-shift for any other (LengthIndex; WideIndex above 256 bytes);
// - the layout says where the block's bytes live: one byte an entry (ByteLayout),
//   or each byte beside its value mod n (PairLayout), so that the chains of
//   dependent index loads read the reduction instead of looking it up.
//
// Each pass is a small stepper: its state lives in registers and step()
// performs one step. A pass runs its steps in a loop of its own, or in one
// loop with the pass of the other lane of the pair mix (bytmixpair): the two lanes' dependency
// chains are independent, so the processor overlaps them. These loops are
// the portable form; on x86-64 the loops of two lanes of pairs are also
// written out in assembly (mix/mixer_passes_x86_64.h), where the compiler runs
// out of registers, and the iterations (mix/mixer_iterations.h) call those.
//
// Where a step reads back a byte it has just written, it selects the value it
// holds in a register instead of loading it: the load would wait for the store.
// Internal to the mix folder.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "mix/bytes.h"
#include "mix/modulus.h"
#include "mix/side_by_side_internal.h"

namespace mites::detail {

// The reductions of a power-of-two length: every x mod n is x AND (n - 1).
struct PowerOfTwoIndex {
  std::uint32_t n;
  std::uint32_t of_byte(std::uint32_t v) const { return v & (n - 1); }
  std::uint32_t below_2n(std::uint32_t x) const { return x & (n - 1); }
  std::uint32_t of(std::uint32_t x) const { return x & (n - 1); }
};

// The reductions of a length above 256: a byte is its own remainder.
struct WideIndex {
  LengthIndex index;
  std::uint32_t of_byte(std::uint32_t v) const { return v; }
  std::uint32_t below_2n(std::uint32_t x) const { return index.below_2n(x); }
  std::uint32_t of(std::uint32_t x) const { return index.of(x); }
};

// A block stored one byte an entry; its reductions come from the index policy.
struct ByteLayout {
  static constexpr std::size_t entry_bytes = 1;
  static constexpr std::size_t copies = 1;
  byte* w;

  std::uint32_t value(std::size_t i) const { return w[i]; }
  template <class Ix>
  std::uint32_t mod(const Ix& ix, std::size_t i) const {
    return ix.of_byte(w[i]);
  }
  template <class Ix>
  void store(const Ix&, std::size_t i, std::uint32_t v) {
    w[i] = static_cast<byte>(v);
  }
  // Stores the low byte of v rotated right by r mod 8 places.
  template <class Ix>
  void store_rotated(const Ix& ix, std::size_t i, std::uint32_t v, std::uint32_t r) {
    store(ix, i, rotbyte(static_cast<byte>(v), r));
  }
  // (w[i] * w[j]) mod n.
  template <class Ix>
  std::uint32_t product_mod(const Ix& ix, std::size_t i, std::size_t j) const {
    return ix.of(value(i) * value(j));
  }
  // w[s mod n] mod n for s < 2n.
  template <class Ix>
  std::uint32_t mod_of_sum(const Ix& ix, std::uint32_t s) const {
    return mod(ix, ix.below_2n(s));
  }
};

// A block stored as pairs (byte, byte mod n), for lengths up to 256. A store
// writes both from the index's table of the 256 pairs, a rotated store from
// its table of the 8 rotations of each byte: a load in place of a rotation by
// a variable amount, which on x86 ties up the one count register. The tables
// travel with the index, not with the layout: two lanes in one loop then share
// their registers.
struct PairLayout {
  static constexpr std::size_t entry_bytes = 2;
  static constexpr std::size_t copies = 2;  // room for the final pass's mirror
  byte* w;

  // Indices in 64 bits, so that 2i + 1 folds into the address.
  std::uint32_t value(std::size_t i) const { return w[2 * i]; }
  std::uint32_t mod(const LengthIndex&, std::size_t i) const { return w[2 * i + 1]; }
  void store(const LengthIndex& ix, std::size_t i, std::uint32_t v) {
    std::memcpy(w + 2 * i, ix.pairs + 2 * static_cast<std::size_t>(v & 0xffu), 2);
  }
  void store_rotated(const LengthIndex& ix, std::size_t i, std::uint32_t v, std::uint32_t r) {
    std::memcpy(w + 2 * i, rotated_pair(ix, v, r), 2);
  }
  // (w[i] * w[j]) mod n, which is ((w[i] mod n) * (w[j] mod n)) mod n: both
  // residues are at hand, and the index's table holds their products.
  std::uint32_t product_mod(const LengthIndex& ix, std::size_t i, std::size_t j) const {
    return ix.of_product(mod(ix, i), mod(ix, j));
  }
  static const byte* rotated_pair(const LengthIndex& ix, std::uint32_t v, std::uint32_t r) {
    return ix.rotated_pairs + 2 * (8 * static_cast<std::size_t>(v & 0xffu) + (r & 7u));
  }
};

// A block of pairs with a copy of its n entries right after them, kept while
// the final pass runs: that pass reads the entry at (l + q) mod n on its
// chain, and with the copy the sum itself (below 2n) is the index, so the
// chain loses its reduction. Every store writes both copies. The copy is
// found through the index's n, not a pointer of its own: two lanes side by
// side already hold every register the loops have.
struct MirroredPairLayout {
  byte* w;

  std::uint32_t value(std::size_t i) const { return w[2 * i]; }
  std::uint32_t mod(const LengthIndex&, std::size_t i) const { return w[2 * i + 1]; }
  std::uint32_t mod_of_sum(const LengthIndex&, std::size_t s) const { return w[2 * s + 1]; }
  void store(const LengthIndex& ix, std::size_t i, std::uint32_t v) {
    store_pair(ix, i, ix.pairs + 2 * static_cast<std::size_t>(v & 0xffu));
  }
  void store_rotated(const LengthIndex& ix, std::size_t i, std::uint32_t v, std::uint32_t r) {
    store_pair(ix, i, PairLayout::rotated_pair(ix, v, r));
  }
  void store_pair(const LengthIndex& ix, std::size_t i, const byte* from) {
    // one load of the pair: a store through w may alias the table for all the compiler knows
    std::uint16_t pair;
    std::memcpy(&pair, from, 2);
    std::memcpy(w + 2 * i, &pair, 2);
    std::memcpy(w + 2 * (i + ix.n), &pair, 2);
  }
};

// The layout that mixer A's pass 2 reads and the final pass runs on: byte
// layouts as they are, pair layouts with their mirror, made here from the first n
// entries.
inline ByteLayout mirrored(ByteLayout block, std::uint32_t) { return block; }
inline MirroredPairLayout mirrored(PairLayout block, std::uint32_t n) {
  std::memcpy(block.w + 2 * static_cast<std::size_t>(n), block.w, 2 * static_cast<std::size_t>(n));
  return {block.w};
}

// Bytes from one block of length n to the next in a work block.
template <class Layout>
std::size_t layout_stride(std::uint32_t n) {
  return n * Layout::entry_bytes * Layout::copies;
}

// All ones when bit b of v is set, else zero. The tests on data bits are
// unpredictable, so every one of them becomes a mask instead of a branch.
inline std::uint32_t bit_mask(std::uint32_t v, unsigned b) { return 0u - ((v >> b) & 1u); }

// All ones when a differs from b, else zero.
inline std::uint32_t differ_mask(std::uint32_t a, std::uint32_t b) {
  return 0u - static_cast<std::uint32_t>(a != b);
}

// a when i equals j, else b; a conditional move.
inline std::uint32_t select_equal(std::uint32_t i, std::uint32_t j, std::uint32_t a,
                                  std::uint32_t b) {
  return i == j ? a : b;
}

// p mod 257 for p < 65536: 256 is -1 modulo 257.
inline std::uint32_t mod257(std::uint32_t p) {
  const auto r = static_cast<std::int32_t>(p & 0xffu) - static_cast<std::int32_t>(p >> 8);
  return static_cast<std::uint32_t>(r + (257 & (r >> 31)));
}

inline std::uint32_t next_mod257(std::uint32_t r) { return r == 256u ? 0u : r + 1u; }

// The passes hold their blocks and running state, never the index: a loop
// hands the one index it holds to every step, so that two lanes side by side
// share its registers.

// The running sum stays in a register: reading it back from the block would
// put a store-to-load round trip on every step. Only its low byte is ever
// stored, so it wraps instead of being cut to a byte on every step: the
// chain is then one add a step.
template <class Layout>
struct ChainPass {
  Layout w;
  std::uint32_t b;
  std::uint32_t sum;
  template <class Ix>
  ChainPass(const Ix& ix, Layout block, byte a, byte b_) : w(block), b(b_), sum(block.value(0) + a) {
    w.store(ix, 0, sum);
  }
  template <class Ix>
  void forward(const Ix& ix, std::uint32_t i) {
    sum += w.value(i) + b;
    w.store(ix, i, sum);
  }
  template <class Ix>
  void backward(const Ix& ix, std::uint32_t i) {
    sum += w.value(i - 1) + b;
    w.store(ix, i - 1, sum);
  }
};

// Mixer A, pass 1, in place.
template <class Layout>
struct MixaPass1 {
  Layout w;
  std::uint32_t j257 = 0;  // j mod 257

  template <class Ix>
  void step(const Ix& ix, std::uint32_t j) {
    const std::uint32_t t = ix.below_2n(j + w.mod(ix, w.mod(ix, j)));
    const std::uint32_t x = w.value(j) ^ (bit_mask(t, 2) & 0xffu);
    const std::uint32_t at_t = select_equal(t, j, x, w.value(t));
    const std::uint32_t d = mod257(x * at_t + j257);
    const std::uint32_t v = ((j + d) ^ bit_mask(t, 0)) & 0xffu;
    w.store(ix, j, v);
    w.store_rotated(ix, t, select_equal(t, j, v, at_t), j);
    j257 = next_mod257(j257);
  }
};

// Mixer A, pass 2: reads w (complementing some of its bytes on the way) and
// writes c, which must start as a copy of w. p ends as the final position.
// w is read through its mirror (see MirroredPairLayout): the chain of positions
// indexes it by k + p.
template <class Layout, class Read = decltype(mirrored(Layout{}, 2))>
struct MixaPass2 {
  Read w;
  Layout c;
  std::uint32_t p;
  std::uint32_t k257 = 0;  // k mod 257

  template <class Ix>
  void step(const Ix& ix, std::uint32_t k) {
    const std::uint32_t pos = ix.below_2n(k + w.mod(ix, w.mod_of_sum(ix, k + p)));
    const std::uint32_t at_k = (w.value(k) ^ bit_mask(pos, 2)) & 0xffu;
    w.store(ix, k, at_k);
    const std::uint32_t at_pos = select_equal(pos, k, at_k, w.value(pos));
    const std::uint32_t at_p = select_equal(p, k, at_k, w.value(p));
    const std::uint32_t d = mod257(at_pos * at_p + k257);
    const std::uint32_t v = (d + k + (d >> 8)) ^ bit_mask(pos, 0);
    c.store_rotated(ix, p, v, p);
    p = pos;
    k257 = next_mod257(k257);
  }
};

// Mixer B, pass 1, in place. Even steps complement the byte at t.
template <class Layout>
struct MixbPass1 {
  Layout w;

  template <bool even, class Ix>
  void step(const Ix& ix, std::uint32_t j, std::uint32_t next) {
    const std::uint32_t x = w.value(j);
    const std::uint32_t t = w.mod(ix, w.product_mod(ix, next, j));
    const std::uint32_t at_t = w.value(t);
    const std::uint32_t added = rotbyte(static_cast<byte>(at_t), t + j) & differ_mask(t, j);
    const std::uint32_t v = (x + added + j + 63) & 0xffu;
    w.store(ix, j, v);
    if constexpr (even) w.store(ix, t, select_equal(t, j, v, at_t) ^ 0xffu);
  }
};

// Mixer B, pass 2, in place; p ends as s, u as v. Odd steps complement the byte at u.
template <class Layout>
struct MixbPass2 {
  Layout w;
  std::uint32_t p = 0;
  std::uint32_t u = 0;

  template <bool even, class Ix>
  void step(const Ix& ix, std::uint32_t k) {
    const std::uint32_t y = w.value(p);
    const std::uint32_t p_plus_k = ix.below_2n(p + k);
    u = w.mod(ix, p);
    const std::uint32_t at_u = w.value(u);
    const std::uint32_t added = rotbyte(static_cast<byte>(at_u), p + u) & differ_mask(u, p);
    const std::uint32_t v = (y + added + k + 63) & 0xffu;
    w.store(ix, p, v);
    if constexpr (!even) w.store(ix, u, select_equal(u, p, v, at_u) ^ 0xffu);
    // (p + k) mod n does not wait for the load of u: one reduction on the chain
    p = ix.below_2n(p_plus_k + u);
  }
};

// The selections of a final step on whether e has the bit set: returns a
// when it is set, else b, and adds e to b when it is set, to a when not. Data
// bits are unpredictable, and g++ turns selects on them into branches: on
// x86-64 they are conditional moves written out, on every other processor
// (and with MITES_PORTABLE_MIX) masks.
inline std::uint32_t choose_final(std::uint32_t e, std::uint32_t bit, std::uint32_t& a,
                                  std::uint32_t& b) {
#if defined(__x86_64__) && !defined(MITES_PORTABLE_MIX)
  std::uint32_t amount = b;
  const std::uint32_t a_plus = a + e;
  const std::uint32_t b_plus = b + e;
  asm("test %[e], %[bit]\n\t"
      "cmovnz %[a], %[amount]\n\t"
      "cmovz %[a_plus], %[a]\n\t"
      "cmovnz %[b_plus], %[b]"
      : [amount] "+&r"(amount), [a] "+&r"(a), [b] "+r"(b)
      : [e] "r"(e), [bit] "r"(bit), [a_plus] "r"(a_plus), [b_plus] "r"(b_plus)
      : "cc");
  return amount;
#else
  const std::uint32_t to_b = 0u - static_cast<std::uint32_t>((e & bit) != 0);
  const std::uint32_t amount = b ^ ((a ^ b) & to_b);
  b += e & to_b;
  a += e & ~to_b;
  return amount;
#endif
}

// Pass 3 of both mixers: 2n steps, each rotating the visited byte by one of
// two running amounts A and B and adding it to the other. Only A mod 8 and
// B mod 8 are ever used, so both may wrap.
template <class Layout>
struct FinalPass {
  Layout w;
  std::uint32_t q;
  std::uint32_t a;
  std::uint32_t b;

  // lm is l mod n, bit is 1 << (l mod 8).
  template <class Ix>
  void step(const Ix& ix, std::uint32_t lm, std::uint32_t bit) {
    q = w.mod_of_sum(ix, lm + q);
    const std::uint32_t e = w.value(q);
    const std::uint32_t amount = choose_final(e, bit, a, b);
    w.store_rotated(ix, q, e, amount);
  }
};

template <class Layout>
auto mixa_final(std::uint32_t n, Layout w, std::uint32_t s) {
  auto read = mirrored(w, n);
  return FinalPass<decltype(read)>{read, s, s, 2 * s};
}

template <class Layout>
auto mixb_final(std::uint32_t n, Layout w, const MixbPass2<Layout>& pass2) {
  auto read = mirrored(w, n);
  return FinalPass<decltype(read)>{read, pass2.p, pass2.p, pass2.p + pass2.u};
}

// The loops: one pass, or two passes side by side.
//
// Each loop runs on copies of its index and passes and hands the passes'
// state back at the end. State reached through a reference lives in memory
// as far as the compiler knows, and every store of a block byte (through a
// byte pointer, which may alias anything) would force it out and back in: a
// store-to-load round trip on every chain. Copies that never escape stay in
// registers, so Loop::run, which reaches them by reference, is always inlined.
// Loop is a tag, so that a loop written out for one kind of pass can overload
// this one.
template <class Loop, class Ix, class... Pass>
void run_loop(Loop, const Ix& index, std::uint32_t n, Pass&... pass) {
  auto on_copies = [n](Ix ix, Pass... local) {
    Loop::run(ix, n, local...);
    return std::tuple<Pass...>(local...);
  };
  std::tie(pass...) = on_copies(index, pass...);
}

struct EachStep {
  template <class Ix, class... Pass>
  [[gnu::always_inline]] static void run(const Ix& ix, std::uint32_t n, Pass&... pass) {
    for (std::uint32_t i = 0; i < n; ++i) (pass.step(ix, i), ...);
  }
};

// Steps in pairs, even then odd; the last step reads position 0 as its next.
struct MixbPass1Steps {
  template <class Ix, class... Pass>
  [[gnu::always_inline]] static void run(const Ix& ix, std::uint32_t n, Pass&... pass) {
    std::uint32_t j = 0;
    for (; j + 2 < n; j += 2) {
      (pass.template step<true>(ix, j, j + 1), ...);
      (pass.template step<false>(ix, j + 1, j + 2), ...);
    }
    if (n - j == 2) {
      (pass.template step<true>(ix, j, j + 1), ...);
      (pass.template step<false>(ix, j + 1, 0), ...);
    } else {
      (pass.template step<true>(ix, j, 0), ...);
    }
  }
};

struct MixbPass2Steps {
  template <class Ix, class... Pass>
  [[gnu::always_inline]] static void run(const Ix& ix, std::uint32_t n, Pass&... pass) {
    std::uint32_t k = 0;
    for (; k + 1 < n; k += 2) {
      (pass.template step<true>(ix, k), ...);
      (pass.template step<false>(ix, k + 1), ...);
    }
    if (k < n) (pass.template step<true>(ix, k), ...);
  }
};

// 1 << (l mod 8) for l = 0, 1, 2, ... in the low byte of a register that
// turns by one byte a step: a constant rotation, where 1 << (l & 7) would
// take the count register.
class BitOfStep {
 public:
  std::uint32_t bit() const { return static_cast<byte>(bits_); }
  void next() { bits_ = std::rotr(bits_, 8); }

 private:
  std::uint64_t bits_ = 0x8040201008040201u;
};

struct FinalSteps {
  template <class Ix, class... Pass>
  [[gnu::always_inline]] static void run(const Ix& ix, std::uint32_t n, Pass&... pass) {
    BitOfStep l;
    for (int half = 0; half < 2; ++half) {
      for (std::uint32_t lm = 0; lm < n; ++lm) {
        (pass.step(ix, lm, l.bit()), ...);
        l.next();
      }
    }
  }
};

}  // namespace mites::detail
