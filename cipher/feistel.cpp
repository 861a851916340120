#include "cipher/feistel.h"

#include <cstring>

#include "common/news.h"
#include "common/translate.h"
#include "mix/keyed.h"
#include "mix/lanes.h"
#include "mix/scratch.h"

namespace mites {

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
  const auto signed_rounds = static_cast<std::int8_t>(rounds);
  const std::int32_t h = size / 2;
  const auto half_bytes = static_cast<std::size_t>(h);
  const auto block_bytes = static_cast<std::size_t>(size);
  detail::ScratchBlock<1024> work(block_bytes);
  std::memcpy(work.data(), in, block_bytes);

  if (signed_rounds > 0) {
    for (int round = 0; round < signed_rounds; ++round) {
      std::memcpy(out, work.data() + h, half_bytes);
      std::memcpy(out + h, work.data() + h, half_bytes);
      if (!roundfun(h, klen, out + h, kraw, count, slen, skey)) {
        shownews(tr("roundfun ERROR!"));
        return false;
      }
      for (std::int32_t k = 0; k < h; ++k) out[h + k] ^= work.data()[k];
      std::memcpy(work.data(), out, block_bytes);
    }
  } else if (signed_rounds < 0) {
    for (int round = 0; round < -signed_rounds; ++round) {
      std::memcpy(out + h, work.data(), half_bytes);
      std::memcpy(out, work.data(), half_bytes);
      if (!roundfun(h, klen, out, kraw, count, slen, skey)) {
        shownews(tr("roundfun ERROR!"));
        return false;
      }
      for (std::int32_t k = 0; k < h; ++k) out[k] ^= work.data()[h + k];
      std::memcpy(work.data(), out, block_bytes);
    }
  }
  return true;
}

bool dofeistel_blocks(std::int32_t size, std::int32_t klen, const byte* in, byte* out,
                      std::size_t blocks, const byte* kraw, int rounds, std::int32_t count,
                      std::int32_t slen, const byte* skey) {
  const auto stride = static_cast<std::size_t>(size > 0 ? size : 0);
  // whole groups side by side in vector lanes where the processor has them, the rest one by one
  const std::size_t done = feistel_lanes(size, klen, in, out, blocks, kraw, rounds, count, slen, skey);
  for (std::size_t b = done; b < blocks; ++b) {
    if (!dofeistel(size, klen, in + b * stride, out + b * stride, kraw, rounds, count, slen, skey)) return false;
  }
  return true;
}

}  // namespace mites
