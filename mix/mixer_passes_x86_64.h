// The loops of two lanes of pairs (PairLayout, LengthIndex: blocks of 3 to 256
// bytes that are not a power of two) written out in x86-64 assembly, where
// the compiler's own loops run out of registers and keep a value on a chain
// in the stack frame. Each overloads the portable run_loop of
// mix/mixer_passes.h for exactly the passes it replaces:
// - FinalSteps over two FinalPass<MirroredPairLayout> (the final pass of A and B),
// - MixbPass2Steps over SideBySide<MixaPass2<PairLayout>, MixbPass2<PairLayout>>,
// - MixbPass1Steps over SideBySide<MixaPass1<PairLayout>, MixbPass1<PairLayout>>,
// and returns WrittenOut, so that the iterations (mix/mixer_iterations.h)
// prove at build time that their calls reach these loops: a change of a pass
// type's shape would otherwise fall back to the portable loop without a word.
//
// Bound to the oracle by tests/mix/mixer_differential_test.cpp (every length
// 2 to 600 against the literal mixers of tests/support/literal) in the release
// build; the sanitizer build of scripts/test.sh sets MITES_PORTABLE_MIX and
// runs the same tests on the portable loops. bench-mix-forms.sh times both.
// Internal to the mix folder.
#pragma once

#include <cstdint>

#include "mix/mixer_passes.h"

namespace mites::detail {

// What a written-out loop returns in place of the portable loop's void.
struct WrittenOut {};

#if defined(__x86_64__) && !defined(MITES_PORTABLE_MIX)
inline constexpr bool written_out_loops = true;

// Fragments the written-out loops share; x, r and spare name operands, n is
// the block length (in memory), tab the pair table.
// x = x mod n for x < 2n
#define MITES_ASM_BELOW_2N(x, spare)                                               \
  "mov %[" x "], %[" spare "]\n\t"                                                \
  "sub %[n], %[" spare "]\n\t"                                                    \
  "cmovnc %[" spare "], %[" x "]\n\t"
// x = (x + y) mod n for x, y < n, two cycles after x: x + y - n is y - n
// (made off the chain, wrapped below zero) plus x, which carries exactly
// when x + y >= n; the conditional move takes it then. MITES_ASM_BELOW_2N on
// x + y takes three.
#define MITES_ASM_PLUS_BELOW_N(x, y, spare)                                        \
  "mov %[" y "], %[" spare "]\n\t"                                                \
  "sub %[n], %[" spare "]\n\t"                                                    \
  "add %[" x "], %[" spare "]\n\t"                                                \
  "lea (%[" x "],%[" y "]), %[" x "]\n\t"                                          \
  "cmovc %[" spare "], %[" x "]\n\t"
// The low byte of r complemented when bit b (bit0 or bit2, the offset of its
// masks in the table) of position x is set: one load-and-xor in place of a
// shift, a sign fill and an xor.
#define MITES_ASM_FLIP_ON_BIT(masks, x, r)                                         \
  "xorb %c[" masks "](%[tab],%[" x "]), %b[" r "]\n\t"
// r = x mod 257 for x < 65536 (x is spoiled): 256 is -1 modulo 257, so
// it is (x mod 256) - (x / 256), plus 257 when that is negative
#define MITES_ASM_MOD257(x, r)                                                     \
  "movzbl %b[" x "], %k[" r "]\n\t"                                               \
  "shr $8, %k[" x "]\n\t"                                                         \
  "sub %k[" x "], %k[" r "]\n\t"                                                  \
  "lea 257(%q[" r "]), %k[" x "]\n\t"                                             \
  "cmovs %k[" x "], %k[" r "]\n\t"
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
//
// Floor (core cycles a step, load to use 5): the chain is q, lea 1 and load 5:
// 6; the two lanes' 42 instructions a step take 7 at 6 a cycle, the larger floor.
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

inline WrittenOut run_loop(FinalSteps, const LengthIndex& ix, std::uint32_t n, FinalPass<MirroredPairLayout>& one,
                     FinalPass<MirroredPairLayout>& other) {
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
        // Register budget: 11 outputs and 3 inputs take all 14 general
        // registers but the stack and frame pointers; n stays in memory.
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
  return {};
}

#undef MITES_FINAL_STEP
#undef MITES_FINAL_NEXT

// Pass 2 of mixer A on one lane of pairs beside pass 2 of mixer B on another,
// written out for x86-64 for the same reason as the final passes: the
// compiler keeps A's position, which is on its chain, in memory. The steps
// are MixaPass2::step and MixbPass2::step, in the same order.
//
// Floor (core cycles a step, load to use 5): A's chain is its position, lea
// 1, load 5, load 5, add 1, cmovc 1: 13 (MITES_ASM_PLUS_BELOW_N: the add and
// subtract-compare-move of a plain reduction made 14); B's chain is its
// position, load 5, add 1, cmovc 1: 7. The 65.5 instructions of a step take
// 10.9 at 6 a cycle.
#define MITES_MIXA_PASS2_STEP                                                      \
  /* pos = (k + w[(k + p) mod n] mod n... ) as MixaPass2::step, into t1 */       \
  "lea (%[k],%[pa]), %[t1]\n\t"                                                   \
  "movzbl 1(%[wa],%[t1],2), %k[t1]\n\t"                                           \
  "movzbl 1(%[wa],%[t1],2), %k[t1]\n\t" MITES_ASM_PLUS_BELOW_N("t1", "k", "t2")   \
  /* at_k = w[k] complemented when bit 2 of pos is set, into t3 */               \
  "movzbl (%[wa],%[k],2), %k[t3]\n\t" MITES_ASM_FLIP_ON_BIT("bit2", "t1", "t3")  \
  /* its pair stored at k and at k + n */                                        \
  MITES_ASM_STORE_PAIR("t3", "t2", "wa", "k")                                    \
  "movw %w[t2], (%[mirror],%[k],2)\n\t"                                           \
  /* at_pos into t2, at_p into t4 */                                             \
  "movzbl (%[wa],%[t1],2), %k[t2]\n\t"                                            \
  "cmp %[k], %[t1]\n\t"                                                           \
  "cmove %k[t3], %k[t2]\n\t"                                                      \
  "movzbl (%[wa],%[pa],2), %k[t4]\n\t"                                            \
  "cmp %[k], %[pa]\n\t"                                                           \
  "cmove %k[t3], %k[t4]\n\t"                                                      \
  /* d = (at_pos * at_p + k) mod 257, into t2 (k mod 257 is k: k < n <= 256) */ \
  "imul %k[t2], %k[t4]\n\t"                                                       \
  "add %k[k], %k[t4]\n\t" MITES_ASM_MOD257("t4", "t2")                           \
  /* v = (d + k + d / 256) complemented when bit 0 of pos is set, into t2 */     \
  "mov %k[t2], %k[t4]\n\t"                                                        \
  "shr $8, %k[t4]\n\t"                                                            \
  "add %k[t4], %k[t2]\n\t"                                                        \
  "add %k[k], %k[t2]\n\t" MITES_ASM_FLIP_ON_BIT("bit0", "t1", "t2")               \
  /* c[p] = v rotated by p, then p = pos */                                      \
  "movzbl %b[t2], %k[t2]\n\t"                                                     \
  "movzbl %c[low3](%[tab],%[pa]), %k[t4]\n\t"                                     \
  "lea (%[t4],%[t2],8), %k[t4]\n\t"                                               \
  "movzwl %c[rotated](%[tab],%[t4],2), %k[t4]\n\t"                                \
  "movw %w[t4], (%[ca],%[pa],2)\n\t"                                              \
  "mov %[t1], %[pa]\n\t"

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
  "mov %[u], %[pb]\n\t" MITES_ASM_PLUS_BELOW_N("pb", "t3", "t4")

// The end of both pair passes' operand lists: n in memory (no register is
// left for it in pass 2), the offset of the rotated pairs in the table as an
// immediate, and the clobbers.
#define MITES_PAIR_PASS_COMMON_INPUTS                                              \
  [n] "m"(length), [rotated] "i"(kRotatedPairsOffset), [bit0] "i"(kBit0MasksOffset),      \
      [bit2] "i"(kBit2MasksOffset), [low3] "i"(kLow3BitsOffset)                    \
  : "cc", "memory"

// Register budget: 9 outputs and 5 inputs (A's block and its mirror, the
// entry n of the block) take all 14 general registers but the stack and
// frame pointers; n stays in memory.
#define MITES_PASS2_OPERANDS                                                       \
  : [pa] "+r"(pa), [pb] "+r"(pb), [u] "+r"(u), [k] "+r"(k), [t1] "=&r"(t1),       \
    [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5)                \
  : [wa] "r"(a.w.w), [mirror] "r"(a.w.w + 2 * length), [ca] "r"(a.c.w), [wb] "r"(b.w.w), \
    [tab] "r"(ix.pairs), MITES_PAIR_PASS_COMMON_INPUTS

inline WrittenOut run_loop(MixbPass2Steps, const LengthIndex& ix, std::uint32_t n,
                     SideBySide<MixaPass2<PairLayout>, MixbPass2<PairLayout>>& pass) {
  auto& [a, b] = pass;
  // k mod 257 is k (k < n <= 256): the pass starts with k257 = 0 and ends with n
  std::uint64_t pa = a.p, pb = b.p, u = b.u, k = 0, t1, t2, t3, t4, t5;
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
  a.k257 = n;
  b.p = static_cast<std::uint32_t>(pb);
  b.u = static_cast<std::uint32_t>(u);
  return {};
}

// Pass 1 of mixer A beside pass 1 of mixer B, written out for x86-64 as
// pass 2 is; the steps are MixaPass1::step and MixbPass1::step.
//
// The store at t (A's, and B's on even steps) goes to an address known late,
// from dependent loads, and a load that follows it in program order waits
// until that address is known: the processor holds loads behind such stores
// once a few have read a stored byte too early. So:
// - B never reads A's block nor A B's, so each lane's late store is made
//   after the other lane's loads: A's after B's half of the step, B's after
//   A's half of the next step (25 core cycles a step to 18.5);
// - the loads of the next step from entries known in advance are made before
//   the store, and made again after it only in the rare step whose t is one
//   of those entries, a branch the processor predicts: A's w[j + 1] mod n,
//   which starts its chain (17.9 to 15.9), and B's three on odd steps (15.0).
// Both moves keep the stores ahead of every load whose entry comes late.
// Loading those too before the store and patching them in registers when
// they are the entry stored ran slower, 23: the loads then run ahead past
// older stores at t, and the processor undoes its work each time one of them
// did read a stored byte (2.8% of steps). With no late stores at all (wrong
// bytes, the same work) the loop runs at 13.2: the rest is the processor's.
//
// Floor (core cycles a step, load to use 5): no chain through registers, but
// A's w[w[j + 1] mod n] waits for its store at t: load 5, add 1, cmovc 1
// (MITES_ASM_PLUS_BELOW_N): 7; B's wait likewise every other step. The 58
// instructions of a step (compares fused with their branches) take 9.7 at 6
// a cycle, the larger floor.
#define MITES_MIXA_PASS1_STEP                                                      \
  /* t = (j + w[w[j] mod n] mod n) mod n into t1, which holds w[j] mod n */      \
  "movzbl 1(%[wa],%[t1],2), %k[t1]\n\t" MITES_ASM_PLUS_BELOW_N("t1", "j", "t2")   \
  /* x = w[j], complemented when bit 2 of t is set, into t3; at_t into t4 */    \
  "movzbl (%[wa],%[j],2), %k[t3]\n\t" MITES_ASM_FLIP_ON_BIT("bit2", "t1", "t3")  \
  "movzbl (%[wa],%[t1],2), %k[t4]\n\t"                                            \
  "cmp %[j], %[t1]\n\t"                                                           \
  "cmove %k[t3], %k[t4]\n\t"                                                      \
  /* d = (x * at_t + j) mod 257 (j mod 257 is j: j < n <= 256), into t3 */      \
  "mov %k[t4], %k[t2]\n\t"                                                        \
  "imul %k[t3], %k[t2]\n\t"                                                       \
  "add %k[j], %k[t2]\n\t" MITES_ASM_MOD257("t2", "t3")                            \
  /* v = j + d, complemented when bit 0 of t is set, stored at j */             \
  "add %k[j], %k[t3]\n\t" MITES_ASM_FLIP_ON_BIT("bit0", "t1", "t3")               \
  "movzbl %b[t3], %k[t3]\n\t"                                                     \
  MITES_ASM_STORE_PAIR("t3", "t2", "wa", "j")                                    \
  /* the byte at t as it stands now, rotated by j: its pair into t6, for t */  \
  "cmp %[j], %[t1]\n\t"                                                           \
  "cmove %k[t3], %k[t4]\n\t"                                                      \
  "movzbl %c[low3](%[tab],%[j]), %k[t2]\n\t"                                      \
  "lea (%[t2],%[t4],8), %k[t2]\n\t"                                               \
  "movzwl %c[rotated](%[tab],%[t2],2), %k[t6]\n\t"                                \
  "mov %[t1], %[t5]\n\t"

// x = w[j] into t1, t = w[(w[next] * w[j]) mod n] mod n into t2, at_t into
// t3, and v into t4, stored at j. NEXT is the address of next's residue.
#define MITES_MIXB_PASS1_STEP(NEXT) MITES_MIXB_PASS1_LOADS(NEXT) MITES_MIXB_PASS1_REST
#define MITES_MIXB_PASS1_LOADS(NEXT)                                               \
  "movzbl (%[wb],%[j],2), %k[t1]\n\t"                                             \
  "movzbl " NEXT ", %k[t2]\n\t"                                                   \
  "movzbl 1(%[wb],%[j],2), %k[t3]\n\t"
#define MITES_MIXB_PASS1_REST                                                      \
  "shl $8, %k[t2]\n\t"                                                            \
  "or %k[t3], %k[t2]\n\t"                                                         \
  "movzbl (%[products],%[t2]), %k[t2]\n\t"                                        \
  "movzbl 1(%[wb],%[t2],2), %k[t2]\n\t"                                           \
  MITES_ASM_MIXB_BYTE("j", "t2", "t3", "t4", "t1", "j")

// Even steps: the complement of the byte at t as it stands now, its pair into
// t7 and t into t8, stored at t by MITES_MIXB_PASS1_STORE after A's half of
// the next step, for the same reason.
#define MITES_MIXB_PASS1_EVEN                                                      \
  "cmp %[j], %[t2]\n\t"                                                           \
  "cmove %k[t4], %k[t3]\n\t"                                                      \
  "xor $255, %k[t3]\n\t"                                                          \
  "movzwl (%[tab],%[t3],2), %k[t7]\n\t"                                           \
  "mov %[t2], %[t8]\n\t"
#define MITES_MIXB_PASS1_STORE "movw %w[t7], (%[wb],%[t8],2)\n\t"

// An odd step of B after the even step's store at t: its loads from fixed
// entries (j and next, NEXT their address) are made before that store, so
// they never wait for its address, and again after it in the rare step whose
// t is one of them (IS_NEXT compares t8 with next).
#define MITES_MIXB_PASS1_ODD(NEXT, IS_NEXT, id)                                    \
  MITES_MIXB_PASS1_LOADS(NEXT) MITES_MIXB_PASS1_STORE                             \
  "cmp %[j], %[t8]\n\t"                                                           \
  "je .Lmites_pass1b_reload" id "_%=\n\t"                                         \
  IS_NEXT                                                                        \
  "je .Lmites_pass1b_reload" id "_%=\n"                                            \
  ".Lmites_pass1b_loaded" id "_%=:\n\t" MITES_MIXB_PASS1_REST                      \
  ".pushsection .text.unlikely,\"ax\",@progbits\n"                                \
  ".Lmites_pass1b_reload" id "_%=:\n\t" MITES_MIXB_PASS1_LOADS(NEXT)              \
  "jmp .Lmites_pass1b_loaded" id "_%=\n"                                          \
  ".popsection\n\t"
#define MITES_IS_FOLLOWING "lea 1(%[j]), %[t4]\n\tcmp %[t4], %[t8]\n\t"
#define MITES_IS_FIRST "test %[t8], %[t8]\n\t"

// A's store at t, made after B's half of the step: its address comes late,
// from three dependent loads, and B's loads, behind it, would wait for it.
#define MITES_MIXA_PASS1_STORE "movw %w[t6], (%[wa],%[t5],2)\n\t"

// The same, then the next step: w[j + 1] mod n, which starts the next step's
// chain, is loaded into t1 before the store and so never waits for its
// address; loaded again after it in the rare step whose t is j + 1 (a branch
// the processor predicts).
#define MITES_MIXA_PASS1_STORE_AND_NEXT(id)                                        \
  "movzbl 3(%[wa],%[j],2), %k[t1]\n\t" MITES_MIXA_PASS1_STORE "inc %[j]\n\t"     \
  "cmp %[j], %[t5]\n\t"                                                           \
  "jne .Lmites_pass1_kept" id "_%=\n\t"                                           \
  "movzbl 1(%[wa],%[j],2), %k[t1]\n"                                              \
  ".Lmites_pass1_kept" id "_%=:\n\t"

#define MITES_NEXT_IS_FOLLOWING "3(%[wb],%[j],2)"
#define MITES_NEXT_IS_FIRST "1(%[wb])"

// Register budget: 9 outputs and 4 inputs take 13 of the 14 general
// registers but the stack and frame pointers.
#define MITES_PASS1_OPERANDS                                                       \
  : [j] "+r"(j), [t1] "+r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), \
    [t4] "=&r"(t4), [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [t8] "=&r"(t8) \
  : [wa] "r"(a.w.w), [wb] "r"(b.w.w), [tab] "r"(ix.pairs), [products] "r"(ix.products), \
    MITES_PAIR_PASS_COMMON_INPUTS

inline WrittenOut run_loop(MixbPass1Steps, const LengthIndex& ix, std::uint32_t n,
                     SideBySide<MixaPass1<PairLayout>, MixbPass1<PairLayout>>& pass) {
  auto& [a, b] = pass;
  // j mod 257 is j (j < n <= 256): the pass starts with j257 = 0 and ends with n
  // t1 holds w[j] mod n at the start of each step
  std::uint64_t j = 0, t1 = a.w.w[1], t2, t3, t4, t5, t6, t7, t8;
  const std::uint64_t length = n;
  // steps in pairs, even then odd; the last step reads position 0 as its next
  for (; j + 2 < length;) {
    asm volatile(MITES_MIXA_PASS1_STEP MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FOLLOWING) MITES_MIXB_PASS1_EVEN
                     MITES_MIXA_PASS1_STORE_AND_NEXT("a") MITES_MIXA_PASS1_STEP
                         MITES_MIXB_PASS1_ODD(MITES_NEXT_IS_FOLLOWING, MITES_IS_FOLLOWING, "a")
                             MITES_MIXA_PASS1_STORE_AND_NEXT("b") MITES_PASS1_OPERANDS);
  }
  if (length - j == 2) {
    asm volatile(MITES_MIXA_PASS1_STEP MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FOLLOWING) MITES_MIXB_PASS1_EVEN
                     MITES_MIXA_PASS1_STORE_AND_NEXT("a") MITES_MIXA_PASS1_STEP
                         MITES_MIXB_PASS1_ODD(MITES_NEXT_IS_FIRST, MITES_IS_FIRST, "a") MITES_MIXA_PASS1_STORE
                             MITES_PASS1_OPERANDS);
  } else {
    asm volatile(MITES_MIXA_PASS1_STEP MITES_MIXB_PASS1_STEP(MITES_NEXT_IS_FIRST)
                     MITES_MIXB_PASS1_EVEN MITES_MIXA_PASS1_STORE MITES_MIXB_PASS1_STORE MITES_PASS1_OPERANDS);
  }
  a.j257 = n;
  return {};
}

// The step macros end with the loops that use them.
#undef MITES_MIXA_PASS2_STEP
#undef MITES_MIXB_PASS2_STEP
#undef MITES_MIXB_PASS2_ODD
#undef MITES_MIXB_PASS2_NEXT
#undef MITES_PASS2_OPERANDS
#undef MITES_MIXA_PASS1_STEP
#undef MITES_MIXB_PASS1_STEP
#undef MITES_MIXB_PASS1_LOADS
#undef MITES_MIXB_PASS1_REST
#undef MITES_MIXB_PASS1_ODD
#undef MITES_IS_FOLLOWING
#undef MITES_IS_FIRST
#undef MITES_MIXB_PASS1_EVEN
#undef MITES_MIXA_PASS1_STORE
#undef MITES_MIXA_PASS1_STORE_AND_NEXT
#undef MITES_MIXB_PASS1_STORE
#undef MITES_NEXT_IS_FOLLOWING
#undef MITES_NEXT_IS_FIRST
#undef MITES_PASS1_OPERANDS
#undef MITES_PAIR_PASS_COMMON_INPUTS
#undef MITES_ASM_BELOW_2N
#undef MITES_ASM_PLUS_BELOW_N
#undef MITES_ASM_MOD257
#undef MITES_ASM_FLIP_ON_BIT
#undef MITES_ASM_STORE_PAIR
#undef MITES_ASM_MIXB_BYTE
#undef MITES_ASM_STORE_FLIPPED
#else
inline constexpr bool written_out_loops = false;
#endif

}  // namespace mites::detail
