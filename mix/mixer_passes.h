// The passes of the two core mixers, written once for every body. Two
// policies make a body:
// - the index policy Ix reduces positions modulo n: masks for a power-of-two
//   length (PowerOfTwoIndex), a table, a conditional subtraction and a
//   multiply-shift for any other (LengthIndex; WideIndex above 256 bytes);
// - the lane says where the block's bytes live: one byte an entry (ByteLane),
//   or each byte beside its value mod n (PairLane), so that the chains of
//   dependent index loads read the reduction instead of looking it up.
//
// Each pass is a small stepper: its state lives in registers and step()
// performs one step. A pass runs its steps in a loop of its own, or in one
// loop with the pass of another lane (bytmixpair): the two lanes' dependency
// chains are independent, so the processor overlaps them. On x86-64 the
// loops of two lanes of pairs are also written out in assembly (below), where
// the compiler runs out of registers; MITES_PORTABLE_MIX builds without them.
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

#include "mix/block.h"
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
struct ByteLane {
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
// travel with the index, not with the lane: two lanes in one loop then share
// their registers.
struct PairLane {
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

// A lane of pairs with a copy of its n entries right after them, kept while
// the final pass runs: that pass reads the entry at (l + q) mod n on its
// chain, and with the copy the sum itself (below 2n) is the index, so the
// chain loses its reduction. Every store writes both copies. The copy is
// found through the index's n, not a pointer of its own: two lanes side by
// side already hold every register the loops have.
struct MirroredPairLane {
  byte* w;

  std::uint32_t value(std::size_t i) const { return w[2 * i]; }
  std::uint32_t mod(const LengthIndex&, std::size_t i) const { return w[2 * i + 1]; }
  std::uint32_t mod_of_sum(const LengthIndex&, std::size_t s) const { return w[2 * s + 1]; }
  void store(const LengthIndex& ix, std::size_t i, std::uint32_t v) {
    store_pair(ix, i, ix.pairs + 2 * static_cast<std::size_t>(v & 0xffu));
  }
  void store_rotated(const LengthIndex& ix, std::size_t i, std::uint32_t v, std::uint32_t r) {
    store_pair(ix, i, PairLane::rotated_pair(ix, v, r));
  }
  void store_pair(const LengthIndex& ix, std::size_t i, const byte* from) {
    // one load of the pair: a store through w may alias the table for all the compiler knows
    std::uint16_t pair;
    std::memcpy(&pair, from, 2);
    std::memcpy(w + 2 * i, &pair, 2);
    std::memcpy(w + 2 * (i + ix.n), &pair, 2);
  }
};

// The lane that mixer A's pass 2 reads and the final pass runs on: byte
// lanes as they are, pair lanes with their mirror, made here from the first n
// entries.
inline ByteLane mirrored(ByteLane lane, std::uint32_t) { return lane; }
inline MirroredPairLane mirrored(PairLane lane, std::uint32_t n) {
  std::memcpy(lane.w + 2 * static_cast<std::size_t>(n), lane.w, 2 * static_cast<std::size_t>(n));
  return {lane.w};
}

// Bytes from one lane of length n to the next in a work block.
template <class Lane>
std::size_t lane_stride(std::uint32_t n) {
  return n * Lane::entry_bytes * Lane::copies;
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

// The passes hold their lanes and running state, never the index: a loop
// hands the one index it holds to every step, so that two lanes side by side
// share its registers.

// The running sum stays in a register: reading it back from the block would
// put a store-to-load round trip on every step.
template <class Lane>
struct ChainPass {
  Lane w;
  std::uint32_t b;
  std::uint32_t sum;
  template <class Ix>
  ChainPass(const Ix& ix, Lane lane, byte a, byte b_)
      : w(lane), b(b_), sum((lane.value(0) + a) & 0xffu) {
    w.store(ix, 0, sum);
  }
  template <class Ix>
  void forward(const Ix& ix, std::uint32_t i) {
    sum = (w.value(i) + b + sum) & 0xffu;
    w.store(ix, i, sum);
  }
  template <class Ix>
  void backward(const Ix& ix, std::uint32_t i) {
    sum = (w.value(i - 1) + b + sum) & 0xffu;
    w.store(ix, i - 1, sum);
  }
};

// Mixer A, pass 1, in place.
template <class Lane>
struct MixaPass1 {
  Lane w;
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
// w is read through its mirror (see MirroredPairLane): the chain of positions
// indexes it by k + p.
template <class Lane, class Read = decltype(mirrored(Lane{}, 2))>
struct MixaPass2 {
  Read w;
  Lane c;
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
template <class Lane>
struct MixbPass1 {
  Lane w;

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
template <class Lane>
struct MixbPass2 {
  Lane w;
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
template <class Lane>
struct FinalPass {
  Lane w;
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

template <class Lane>
auto mixa_final(std::uint32_t n, Lane w, std::uint32_t s) {
  auto lane = mirrored(w, n);
  return FinalPass<decltype(lane)>{lane, s, s, 2 * s};
}

template <class Lane>
auto mixb_final(std::uint32_t n, Lane w, const MixbPass2<Lane>& pass2) {
  auto lane = mirrored(w, n);
  return FinalPass<decltype(lane)>{lane, pass2.p, pass2.p, pass2.p + pass2.u};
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

#if defined(__x86_64__) && !defined(MITES_PORTABLE_MIX)
// Fragments the written-out loops share; x, r and spare name operands, n is
// the block length (in memory), tab the pair table.
// x = x mod n for x < 2n
#define MITES_ASM_BELOW_2N(x, spare)                                               \
  "mov %[" x "], %[" spare "]\n\t"                                                \
  "sub %[n], %[" spare "]\n\t"                                                    \
  "cmovnc %[" spare "], %[" x "]\n\t"
// r = all ones when bit 2 of x is set, else zero
#define MITES_ASM_BIT2_MASK(x, r)                                                  \
  "mov %k[" x "], %k[" r "]\n\t"                                                  \
  "shl $29, %k[" r "]\n\t"                                                        \
  "sar $31, %k[" r "]\n\t"
// r = x mod 257 for x < 65536 (x is spoiled): 256 is -1 modulo 257
#define MITES_ASM_MOD257(x, r)                                                     \
  "movzbl %b[" x "], %k[" r "]\n\t"                                               \
  "shr $8, %k[" x "]\n\t"                                                         \
  "sub %k[" x "], %k[" r "]\n\t"                                                  \
  "mov %k[" r "], %k[" x "]\n\t"                                                  \
  "sar $31, %k[" x "]\n\t"                                                        \
  "and $257, %k[" x "]\n\t"                                                       \
  "add %k[" x "], %k[" r "]\n\t"
// r = r complemented when bit 0 of x is set
#define MITES_ASM_FLIP_ON_BIT0(x, spare, r)                                        \
  "mov %k[" x "], %k[" spare "]\n\t"                                              \
  "and $1, %k[" spare "]\n\t"                                                     \
  "neg %k[" spare "]\n\t"                                                         \
  "xor %k[" spare "], %k[" r "]\n\t"
// counter = (counter + 1) mod 257
#define MITES_ASM_NEXT_MOD257(counter, spare, zero)                                \
  "lea 1(%q[" counter "]), %k[" spare "]\n\t"                                     \
  "xor %k[" zero "], %k[" zero "]\n\t"                                            \
  "cmp $256, %k[" counter "]\n\t"                                                 \
  "cmove %k[" zero "], %k[" spare "]\n\t"                                         \
  "mov %k[" spare "], %k[" counter "]\n\t"
// the pair of byte v stored at entry `at` of lane w
#define MITES_ASM_STORE_PAIR(v, spare, w, at)                                      \
  "movzwl (%[tab],%[" v "],2), %k[" spare "]\n\t"                                 \
  "movw %w[" spare "], (%[" w "],%[" at "],2)\n\t"

// Mixer B's step after its lookup: at = the byte at `looked` (lane wb), v =
// the byte x at `visited` plus at rotated by visited + looked (nothing when
// the two are the same entry) plus step + 63, stored at visited; x is spoiled.
#define MITES_ASM_MIXB_BYTE(visited, looked, at, v, x, step)                       \
  "movzbl (%[wb],%[" looked "],2), %k[" at "]\n\t"                               \
  "lea (%[" visited "],%[" looked "]), %k[" v "]\n\t"                            \
  "and $7, %k[" v "]\n\t"                                                        \
  "lea (%[" v "],%[" at "],8), %k[" v "]\n\t"                                    \
  "movzbl %c[rotated](%[tab],%[" v "],2), %k[" v "]\n\t"                         \
  "lea 63(%q[" x "],%[" step "]), %k[" x "]\n\t"                                 \
  "add %k[" x "], %k[" v "]\n\t"                                                 \
  "cmp %[" visited "], %[" looked "]\n\t"                                        \
  "cmove %k[" x "], %k[" v "]\n\t"                                               \
  "movzbl %b[" v "], %k[" v "]\n\t" MITES_ASM_STORE_PAIR(v, x, "wb", visited)
// The complement of the byte at `looked` as it stands after the store of v
// at visited, stored at looked; at is spoiled.
#define MITES_ASM_STORE_FLIPPED(visited, looked, v, at)                            \
  "cmp %[" visited "], %[" looked "]\n\t"                                        \
  "cmove %k[" v "], %k[" at "]\n\t"                                              \
  "xor $255, %k[" at "]\n\t" MITES_ASM_STORE_PAIR(at, at, "wb", looked)

// The final passes of two lanes of pairs side by side, written out for
// x86-64. The compiler's own loop runs out of registers with two lanes and
// keeps each lane's position in memory, which puts a store-to-load round trip
// on the chain; here every running value lives in a register, A and B of a
// lane in one (A low, B high: 2n steps of at most 255 cannot carry from one
// half into the other when n <= 256), and the length is read from memory,
// off the chains. The chain's next load is issued before the step's stores:
// it cannot read what they write (its entry lm + 1 + q is neither q nor
// q + n while lm + 1 < n), and issued after them it would wait on them. The
// steps are those of FinalPass::step, lane by lane.

// Step lm of one lane whose position q is loaded: e = w[2q] into t1, the
// amount (A when e has the bit, else B) into t2, e added to the other, the
// pair of e rotated by the amount stored at q and q + n. NEXT loads the next
// position into nq (or is empty on a half's last step).
#define MITES_FINAL_STEP(w, q, nq, sums, NEXT)                                     \
  "movzbl (%[" w "],%[" q "],2), %k[t1]\n\t" NEXT                                 \
  "mov %[" sums "], %[t2]\n\t"                                                    \
  "shr $32, %[t2]\n\t"                                                            \
  "mov %[t1], %[t3]\n\t"                                                          \
  "shl $32, %[t3]\n\t"                                                            \
  "test %k[t1], %k[bits]\n\t"                                                     \
  "cmovnz %k[" sums "], %k[t2]\n\t"                                               \
  "cmovz %[t1], %[t3]\n\t"                                                        \
  "add %[t3], %[" sums "]\n\t"                                                    \
  "and $7, %k[t2]\n\t"                                                            \
  "lea (%[t2],%[t1],8), %k[t2]\n\t"                                               \
  "movzwl (%[table],%[t2],2), %k[t2]\n\t"                                         \
  "movw %w[t2], (%[" w "],%[" q "],2)\n\t"                                        \
  "mov %[" q "], %[t3]\n\t"                                                       \
  "add %[length], %[t3]\n\t"                                                      \
  "movw %w[t2], (%[" w "],%[t3],2)\n\t"

#define MITES_FINAL_NEXT(w, q, nq)                                                 \
  "lea 1(%[lm],%[" q "]), %[t2]\n\t"                                              \
  "movzbl 1(%[" w "],%[t2],2), %k[" nq "]\n\t"

inline void run_loop(FinalSteps, const LengthIndex& ix, std::uint32_t n, FinalPass<MirroredPairLane>& one,
                     FinalPass<MirroredPairLane>& other) {
  std::uint64_t q1 = one.q, q2 = other.q, next1, next2;
  std::uint64_t sums1 = (one.a & 7u) | std::uint64_t{one.b & 7u} << 32;
  std::uint64_t sums2 = (other.a & 7u) | std::uint64_t{other.b & 7u} << 32;
  std::uint64_t bits = 0x8040201008040201u;  // 1 << (l mod 8) in the low byte, as BitOfStep
  const std::uint64_t length = n;
  for (int half = 0; half < 2; ++half) {
    std::uint64_t lm = 0, t1, t2, t3;
    // volatile: the stores are what the loop is for, and a caller that never
    // reads the lanes' running values back would otherwise see it dropped
    asm volatile(
        // the first positions, after every store before them
        "movzbl 1(%[w1],%[q1],2), %k[q1]\n\t"
        "movzbl 1(%[w2],%[q2],2), %k[q2]\n\t"
        // steps lm = 0 .. n - 2, each loading the next positions early; n >= 2
        "1:\n\t" MITES_FINAL_STEP("w1", "q1", "next1", "sums1", MITES_FINAL_NEXT("w1", "q1", "next1"))
            MITES_FINAL_STEP("w2", "q2", "next2", "sums2", MITES_FINAL_NEXT("w2", "q2", "next2"))
        "mov %[next1], %[q1]\n\t"
        "mov %[next2], %[q2]\n\t"
        "ror $8, %[bits]\n\t"
        "inc %[lm]\n\t"
        "lea 1(%[lm]), %[t1]\n\t"
        "cmp %[length], %[t1]\n\t"
        "jb 1b\n\t"
        // step n - 1
        MITES_FINAL_STEP("w1", "q1", "next1", "sums1", "") MITES_FINAL_STEP("w2", "q2", "next2", "sums2", "")
        "ror $8, %[bits]"
        : [q1] "+r"(q1), [q2] "+r"(q2), [next1] "=&r"(next1), [next2] "=&r"(next2), [sums1] "+r"(sums1),
          [sums2] "+r"(sums2), [bits] "+r"(bits), [lm] "+r"(lm), [t1] "=&r"(t1), [t2] "=&r"(t2),
          [t3] "=&r"(t3)
        : [w1] "r"(one.w.w), [w2] "r"(other.w.w), [table] "r"(ix.rotated_pairs), [length] "m"(length)
        : "cc", "memory");
  }
  one.q = static_cast<std::uint32_t>(q1);
  other.q = static_cast<std::uint32_t>(q2);
  one.a = static_cast<std::uint32_t>(sums1);
  one.b = static_cast<std::uint32_t>(sums1 >> 32);
  other.a = static_cast<std::uint32_t>(sums2);
  other.b = static_cast<std::uint32_t>(sums2 >> 32);
}

#undef MITES_FINAL_STEP
#undef MITES_FINAL_NEXT

// Pass 2 of mixer A on one lane of pairs beside pass 2 of mixer B on another,
// written out for x86-64 for the same reason as the final passes: the
// compiler keeps A's position, which is on its chain, in memory. The steps
// are MixaPass2::step and MixbPass2::step, in the same order.
#define MITES_MIXA_PASS2_STEP                                                      \
  /* pos = (k + w[(k + p) mod n] mod n... ) as MixaPass2::step, into t1 */       \
  "lea (%[k],%[pa]), %[t1]\n\t"                                                   \
  "movzbl 1(%[wa],%[t1],2), %k[t1]\n\t"                                           \
  "movzbl 1(%[wa],%[t1],2), %k[t1]\n\t"                                           \
  "add %[k], %[t1]\n\t" MITES_ASM_BELOW_2N("t1", "t2")                            \
  /* at_k = w[k] complemented when bit 2 of pos is set, into t3 */               \
  MITES_ASM_BIT2_MASK("t1", "t2")                                                 \
  "movzbl (%[wa],%[k],2), %k[t3]\n\t"                                             \
  "xor %k[t2], %k[t3]\n\t"                                                        \
  "movzbl %b[t3], %k[t3]\n\t"                                                     \
  /* its pair stored at k and at k + n */                                        \
  MITES_ASM_STORE_PAIR("t3", "t2", "wa", "k")                                    \
  "mov %[k], %[t4]\n\t"                                                           \
  "add %[n], %[t4]\n\t"                                                           \
  "movw %w[t2], (%[wa],%[t4],2)\n\t"                                              \
  /* at_pos into t2, at_p into t4 */                                             \
  "movzbl (%[wa],%[t1],2), %k[t2]\n\t"                                            \
  "cmp %[k], %[t1]\n\t"                                                           \
  "cmove %k[t3], %k[t2]\n\t"                                                      \
  "movzbl (%[wa],%[pa],2), %k[t4]\n\t"                                            \
  "cmp %[k], %[pa]\n\t"                                                           \
  "cmove %k[t3], %k[t4]\n\t"                                                      \
  /* d = (at_pos * at_p + k mod 257) mod 257, into t2 */                        \
  "imul %k[t2], %k[t4]\n\t"                                                       \
  "add %k[k257], %k[t4]\n\t" MITES_ASM_MOD257("t4", "t2")                        \
  /* v = (d + k + d / 256) complemented when bit 0 of pos is set, into t2 */     \
  "mov %k[t2], %k[t4]\n\t"                                                        \
  "shr $8, %k[t4]\n\t"                                                            \
  "add %k[t4], %k[t2]\n\t"                                                        \
  "add %k[k], %k[t2]\n\t" MITES_ASM_FLIP_ON_BIT0("t1", "t4", "t2")                \
  /* c[p] = v rotated by p, then p = pos and the next k mod 257 */               \
  "movzbl %b[t2], %k[t2]\n\t"                                                     \
  "mov %k[pa], %k[t4]\n\t"                                                        \
  "and $7, %k[t4]\n\t"                                                            \
  "lea (%[t4],%[t2],8), %k[t4]\n\t"                                               \
  "movzwl %c[rotated](%[tab],%[t4],2), %k[t4]\n\t"                                \
  "movw %w[t4], (%[ca],%[pa],2)\n\t"                                              \
  "mov %[t1], %[pa]\n\t" MITES_ASM_NEXT_MOD257("k257", "t4", "t3")

// y = w[p] into t1, u = w[p] mod n, (p + k) mod n into t3, at_u into t4, and
// the new byte v into t5, stored at p.
#define MITES_MIXB_PASS2_STEP                                                      \
  "movzbl (%[wb],%[pb],2), %k[t1]\n\t"                                            \
  "movzbl 1(%[wb],%[pb],2), %k[u]\n\t"                                            \
  "lea (%[pb],%[k]), %[t3]\n\t" MITES_ASM_BELOW_2N("t3", "t4")                    \
  MITES_ASM_MIXB_BYTE("pb", "u", "t4", "t5", "t1", "k")

// Odd steps: the complement of the byte at u as it stands now, stored at u.
#define MITES_MIXB_PASS2_ODD MITES_ASM_STORE_FLIPPED("pb", "u", "t5", "t4")

// p = ((p + k) mod n + u) mod n
#define MITES_MIXB_PASS2_NEXT                                                      \
  "lea (%[t3],%[u]), %[pb]\n\t" MITES_ASM_BELOW_2N("pb", "t4")

#define MITES_PASS2_OPERANDS                                                       \
  : [pa] "+r"(pa), [pb] "+r"(pb), [u] "+r"(u), [k] "+r"(k), [k257] "+r"(k257),    \
    [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5) \
  : [wa] "r"(a.w.w), [ca] "r"(a.c.w), [wb] "r"(b.w.w), [tab] "r"(ix.pairs),       \
    [n] "m"(length), [rotated] "i"(kRotatedPairsOffset)                            \
  : "cc", "memory"

inline void run_loop(MixbPass2Steps, const LengthIndex& ix, std::uint32_t n,
                     SideBySide<MixaPass2<PairLane>, MixbPass2<PairLane>>& pass) {
  MixaPass2<PairLane>& a = pass.a;
  MixbPass2<PairLane>& b = pass.b;
  std::uint64_t pa = a.p, pb = b.p, u = b.u, k = 0, k257 = a.k257, t1, t2, t3, t4, t5;
  const std::uint64_t length = n;
  // steps k (even) and k + 1 (odd) while k + 1 < n, as MixbPass2Steps; n >= 2
  asm volatile("1:\n\t" MITES_MIXA_PASS2_STEP MITES_MIXB_PASS2_STEP MITES_MIXB_PASS2_NEXT
               "inc %[k]\n\t" MITES_MIXA_PASS2_STEP MITES_MIXB_PASS2_STEP MITES_MIXB_PASS2_ODD
                   MITES_MIXB_PASS2_NEXT "inc %[k]\n\t"
               "lea 1(%[k]), %[t1]\n\t"
               "cmp %[n], %[t1]\n\t"
               "jb 1b" MITES_PASS2_OPERANDS);
  if (k < n) {
    asm volatile(MITES_MIXA_PASS2_STEP MITES_MIXB_PASS2_STEP MITES_MIXB_PASS2_NEXT MITES_PASS2_OPERANDS);
  }
  a.p = static_cast<std::uint32_t>(pa);
  a.k257 = static_cast<std::uint32_t>(k257);
  b.p = static_cast<std::uint32_t>(pb);
  b.u = static_cast<std::uint32_t>(u);
}

#undef MITES_MIXA_PASS2_STEP
#undef MITES_MIXB_PASS2_STEP
#undef MITES_MIXB_PASS2_ODD
#undef MITES_MIXB_PASS2_NEXT
#undef MITES_PASS2_OPERANDS

// Pass 1 of mixer A beside pass 1 of mixer B, written out for x86-64 as
// pass 2 is; the steps are MixaPass1::step and MixbPass1::step.
#define MITES_MIXA_PASS1_STEP                                                      \
  /* t = (j + w[w[j] mod n] mod n) mod n into t1 */                              \
  "movzbl 1(%[wa],%[j],2), %k[t1]\n\t"                                            \
  "movzbl 1(%[wa],%[t1],2), %k[t1]\n\t"                                           \
  "add %[j], %[t1]\n\t" MITES_ASM_BELOW_2N("t1", "t2")                            \
  /* x = w[j], complemented when bit 2 of t is set, into t3; at_t into t4 */    \
  MITES_ASM_BIT2_MASK("t1", "t2")                                                 \
  "movzbl (%[wa],%[j],2), %k[t3]\n\t"                                             \
  "xor %k[t2], %k[t3]\n\t"                                                        \
  "movzbl %b[t3], %k[t3]\n\t"                                                     \
  "movzbl (%[wa],%[t1],2), %k[t4]\n\t"                                            \
  "cmp %[j], %[t1]\n\t"                                                           \
  "cmove %k[t3], %k[t4]\n\t"                                                      \
  /* d = (x * at_t + j mod 257) mod 257, into t3 */                             \
  "mov %k[t4], %k[t2]\n\t"                                                        \
  "imul %k[t3], %k[t2]\n\t"                                                       \
  "add %k[j257], %k[t2]\n\t" MITES_ASM_MOD257("t2", "t3")                        \
  /* v = j + d, complemented when bit 0 of t is set, stored at j */             \
  "add %k[j], %k[t3]\n\t" MITES_ASM_FLIP_ON_BIT0("t1", "t2", "t3")                \
  "movzbl %b[t3], %k[t3]\n\t"                                                     \
  MITES_ASM_STORE_PAIR("t3", "t2", "wa", "j")                                    \
  /* the byte at t as it stands now, rotated by j, stored at t */               \
  "cmp %[j], %[t1]\n\t"                                                           \
  "cmove %k[t3], %k[t4]\n\t"                                                      \
  "mov %k[j], %k[t2]\n\t"                                                         \
  "and $7, %k[t2]\n\t"                                                            \
  "lea (%[t2],%[t4],8), %k[t2]\n\t"                                               \
  "movzwl %c[rotated](%[tab],%[t2],2), %k[t2]\n\t"                                \
  "movw %w[t2], (%[wa],%[t1],2)\n\t"                                              \
  /* the next j mod 257 */                                                       \
  MITES_ASM_NEXT_MOD257("j257", "t2", "t3")

// x = w[j] into t1, t = w[(w[next] * w[j]) mod n] mod n into t2, at_t into
// t3, and v into t4, stored at j. NEXT is the address of next's residue.
#define MITES_MIXB_PASS1_STEP(NEXT)                                                \
  "movzbl (%[wb],%[j],2), %k[t1]\n\t"                                             \
  "movzbl " NEXT ", %k[t2]\n\t"                                                   \
  "shl $8, %k[t2]\n\t"                                                            \
  "movzbl 1(%[wb],%[j],2), %k[t3]\n\t"                                            \
  "or %k[t3], %k[t2]\n\t"                                                         \
  "movzbl (%[products],%[t2]), %k[t2]\n\t"                                        \
  "movzbl 1(%[wb],%[t2],2), %k[t2]\n\t"                                           \
  MITES_ASM_MIXB_BYTE("j", "t2", "t3", "t4", "t1", "j")

// Even steps: the complement of the byte at t as it stands now, stored at t.
#define MITES_MIXB_PASS1_EVEN MITES_ASM_STORE_FLIPPED("j", "t2", "t4", "t3")

#define MITES_NEXT_IS_FOLLOWING "3(%[wb],%[j],2)"
#define MITES_NEXT_IS_FIRST "1(%[wb])"

#define MITES_PASS1_OPERANDS                                                       \
  : [j] "+r"(j), [j257] "+r"(j257), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), \
    [t4] "=&r"(t4)                                                                 \
  : [wa] "r"(a.w.w), [wb] "r"(b.w.w), [tab] "r"(ix.pairs), [products] "r"(ix.products), \
    [n] "m"(length), [rotated] "i"(kRotatedPairsOffset)                            \
  : "cc", "memory"

inline void run_loop(MixbPass1Steps, const LengthIndex& ix, std::uint32_t n,
                     SideBySide<MixaPass1<PairLane>, MixbPass1<PairLane>>& pass) {
  MixaPass1<PairLane>& a = pass.a;
  MixbPass1<PairLane>& b = pass.b;
  std::uint64_t j = 0, j257 = a.j257, t1, t2, t3, t4;
  const std::uint64_t length = n;
  // steps in pairs, even then odd; the last step reads position 0 as its next
  for (; j + 2 < length;) {
    asm volatile(MITES_MIXA_PASS1_STEP MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FOLLOWING)
                     MITES_MIXB_PASS1_EVEN "inc %[j]\n\t" MITES_MIXA_PASS1_STEP
                         MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FOLLOWING) "inc %[j]" MITES_PASS1_OPERANDS);
  }
  if (length - j == 2) {
    asm volatile(MITES_MIXA_PASS1_STEP MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FOLLOWING)
                     MITES_MIXB_PASS1_EVEN "inc %[j]\n\t" MITES_MIXA_PASS1_STEP
                         MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FIRST) MITES_PASS1_OPERANDS);
  } else {
    asm volatile(MITES_MIXA_PASS1_STEP MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FIRST)
                     MITES_MIXB_PASS1_EVEN MITES_PASS1_OPERANDS);
  }
  a.j257 = static_cast<std::uint32_t>(j257);
}

#undef MITES_MIXA_PASS1_STEP
#undef MITES_MIXB_PASS1_STEP
#undef MITES_MIXB_PASS1_EVEN
#undef MITES_NEXT_IS_FOLLOWING
#undef MITES_NEXT_IS_FIRST
#undef MITES_PASS1_OPERANDS
#undef MITES_ASM_BELOW_2N
#undef MITES_ASM_BIT2_MASK
#undef MITES_ASM_MOD257
#undef MITES_ASM_FLIP_ON_BIT0
#undef MITES_ASM_NEXT_MOD257
#undef MITES_ASM_STORE_PAIR
#undef MITES_ASM_MIXB_BYTE
#undef MITES_ASM_STORE_FLIPPED
#endif

template <class Ix, class... Chain>
void run_chain(const Ix& ix, std::uint32_t n, Chain... chain) {
  for (std::uint32_t i = 1; i < n; ++i) (chain.forward(ix, i), ...);
  for (std::uint32_t i = n - 1; i >= 1; --i) (chain.backward(ix, i), ...);
}

template <class Lane>
void copy_lane(std::uint32_t n, const Lane& from, Lane& to) {
  std::memcpy(to.w, from.w, n * Lane::entry_bytes);
}

// One iteration of mixer A on w; spare is a second block. Afterwards w is the
// block that holds the result and spare the other one.
template <class Ix, class Lane>
void mixa_iteration(const Ix& ix, std::uint32_t n, Lane& w, Lane& spare) {
  MixaPass1<Lane> pass1{w};
  run_loop(EachStep{}, ix, n, pass1);
  copy_lane(n, w, spare);
  MixaPass2<Lane> pass2{mirrored(w, n), spare, n >> 1};
  run_loop(EachStep{}, ix, n, pass2);
  std::swap(w, spare);
  auto pass3 = mixa_final(n, w, pass2.p);
  run_loop(FinalSteps{}, ix, n, pass3);
}

// One iteration of mixer B on w, in place.
template <class Ix, class Lane>
void mixb_iteration(const Ix& ix, std::uint32_t n, Lane w) {
  MixbPass1<Lane> pass1{w};
  run_loop(MixbPass1Steps{}, ix, n, pass1);
  MixbPass2<Lane> pass2{w};
  run_loop(MixbPass2Steps{}, ix, n, pass2);
  auto pass3 = mixb_final(n, w, pass2);
  run_loop(FinalSteps{}, ix, n, pass3);
}

// One iteration of mixer A on the lane a (with its spare block) and one of
// mixer B on the lane b, step by step in the same loops.
template <class Ix, class Lane>
void mixa_mixb_iteration(const Ix& ix, std::uint32_t n, Lane& a, Lane& a_spare, Lane b) {
  SideBySide<MixaPass1<Lane>, MixbPass1<Lane>> pass1{{a}, {b}};
  run_loop(MixbPass1Steps{}, ix, n, pass1);
  copy_lane(n, a, a_spare);
  SideBySide<MixaPass2<Lane>, MixbPass2<Lane>> pass2{{mirrored(a, n), a_spare, n >> 1}, {b}};
  run_loop(MixbPass2Steps{}, ix, n, pass2);
  std::swap(a, a_spare);
  auto a3 = mixa_final(n, a, pass2.a.p);
  auto b3 = mixb_final(n, b, pass2.b);
  run_loop(FinalSteps{}, ix, n, a3, b3);
}

// Bytes a lane of length n >= 2 takes in the general body.
inline std::size_t general_lane_bytes(std::uint32_t n) {
  return n <= 256 ? lane_stride<PairLane>(n) : lane_stride<ByteLane>(n);
}

// Calls body(ix, lane) with the general body's index policy and lane for the
// block at w (general_lane_bytes(n) bytes), n >= 2.
template <class Body>
void with_general_lane(std::uint32_t n, byte* w, Body body) {
  if (n <= 256) {
    const LengthIndex ix = index_for(n);
    body(ix, PairLane{w});
  } else {
    const WideIndex ix{index_for(n)};
    body(ix, ByteLane{w});
  }
}

// The same with the masked body, for a power-of-two n.
template <class Body>
void with_power_of_two_lane(std::uint32_t n, byte* w, Body body) {
  const PowerOfTwoIndex ix{n};
  body(ix, ByteLane{w});
}

inline bool is_power_of_two(std::uint32_t n) { return (n & (n - 1)) == 0; }

// The body the mixers use for length n >= 2, and the bytes its lane takes.
template <class Body>
void with_lane(std::uint32_t n, byte* w, Body body) {
  if (is_power_of_two(n)) {
    with_power_of_two_lane(n, w, body);
  } else {
    with_general_lane(n, w, body);
  }
}

inline std::size_t lane_bytes(std::uint32_t n) {
  return is_power_of_two(n) ? n : general_lane_bytes(n);
}

template <class Ix, class Lane>
void fill_lane(const Ix& ix, std::uint32_t n, Lane w, const byte* from) {
  for (std::uint32_t i = 0; i < n; ++i) w.store(ix, i, from[i]);
}

template <class Lane>
void read_lane(std::uint32_t n, const Lane& w, byte* to) {
  for (std::uint32_t i = 0; i < n; ++i) to[i] = static_cast<byte>(w.value(i));
}

}  // namespace mites::detail
