/*
 * Runs the Feistel rounds of the file cipher on blocks of bytes. feistel_rounds applies roundfun
 * in either direction. dofeistel checks one block, copies it into scratch space and runs the
 * rounds with its output as the second area. dofeistel_blocks lets feistel_vector take as many
 * blocks as it can and finishes the rest through dofeistel.
 */
#include "cipher/feistel.h"

#include <cstring>

#include "common/news.h"
#include "common/translate.h"
#include "mix/keyed.h"
#include "mix/vector.h"
#include "mix/scratch.h"

namespace mites {

bool feistel_rounds(std::int32_t h, byte* state, byte* next, int rounds, std::int32_t klen, const byte* kraw,
                    std::int32_t count, std::int32_t slen, const byte* skey) {
  const auto half_bytes = static_cast<std::size_t>(h);
  // roundfun transforms the copy of R in next's right half in place, and XOR with L completes the
  // new right half.
  for (int round = 0; round < rounds; ++round) {  // (L, R) -> (R, F(R) XOR L)
    std::memcpy(next, state + h, half_bytes);
    std::memcpy(next + h, state + h, half_bytes);
    if (!roundfun(h, klen, next + h, kraw, count, slen, skey)) return false;
    for (std::int32_t k = 0; k < h; ++k) next[h + k] ^= state[k];
    std::memcpy(state, next, 2 * half_bytes);
  }
  // Each of these rounds undoes one round above: from (A, B) = (R, F(R) XOR L) it rebuilds L =
  // F(A) XOR B and R = A, so -n undoes n.
  for (int round = 0; round > rounds; --round) {  // (L, R) -> (F(L) XOR R, L)
    std::memcpy(next + h, state, half_bytes);
    std::memcpy(next, state, half_bytes);
    if (!roundfun(h, klen, next, kraw, count, slen, skey)) return false;
    for (std::int32_t k = 0; k < h; ++k) next[k] ^= state[h + k];
    std::memcpy(state, next, 2 * half_bytes);
  }
  return true;
}

bool dofeistel(std::int32_t size, std::int32_t klen, const byte* in, byte* out, const byte* kraw,
               int rounds, std::int32_t count, std::int32_t slen, const byte* skey) {
  if (size < 2) {
    shownews(tr("block too small"));
    return false;
  }
  if (size % 2 != 0) {
    shownews(tr("ERROR\nblocklen must be even!!!\n truncating!!"));
    --size;
  }
  const std::int32_t h = size / 2;
  const auto block_bytes = static_cast<std::size_t>(size);
  // Copying in first lets out be the same array as in, since the rounds read work and build in
  // out. After the last round both hold the result.
  detail::ScratchBlock<1024> work(block_bytes);
  std::memcpy(work.data(), in, block_bytes);
  // Only the low 8 bits of rounds count.
  if (!feistel_rounds(h, work.data(), out, static_cast<std::int8_t>(rounds), klen, kraw, count, slen, skey)) {
    shownews(tr("roundfun ERROR!"));
    return false;
  }
  return true;
}

bool dofeistel_blocks(std::int32_t size, std::int32_t klen, const byte* in, byte* out,
                      std::size_t blocks, const byte* kraw, int rounds, std::int32_t count,
                      std::int32_t slen, const byte* skey) {
  const auto stride = static_cast<std::size_t>(size > 0 ? size : 0);
  // whole groups side by side in vector lanes where the processor has them, the rest one by one
  const std::size_t done = feistel_vector(size, klen, in, out, blocks, kraw, rounds, count, slen, skey);
  for (std::size_t b = done; b < blocks; ++b) {
    if (!dofeistel(size, klen, in + b * stride, out + b * stride, kraw, rounds, count, slen, skey)) return false;
  }
  return true;
}

}  // namespace mites
