// Composite and keyed mixes built on the core mixers: the keyless iterated
// mix of the hash, the two-lane mix every keyed operation rests on, the
// Feistel round function, key stretching and the hash's keyed mix.
// For blocks of a few hundred bytes the mixes allocate nothing (bytmixmalloc
// and kbytmixh_keyblock allocate only the buffer they return), and no state
// is shared between threads: all may run on several threads at once.
#pragma once

#include <cstdint>
#include <optional>

#include "common/wipe.h"
#include "mix/bytes.h"

namespace mites {

// count times: chain (127, 1), mixer A, mixer B. out receives a copy of in first.
bool bytmixit(std::int32_t n, const byte* in, byte* out, std::int32_t count);

// Two lanes over copies of in (chain 127/1, A, B and chain 63/7, B, A), joined by XOR.
bool bytmixpair(std::int32_t n, const byte* in, byte* out, std::int32_t count);

// Keyed mix of a (la bytes, the key added byte-wise) followed by b (lb bytes),
// padded with position bytes to minsize; out receives la bytes from offset lb / 2.
bool kbytmixx(std::int32_t la, const byte* a, byte* out, std::int32_t lb, const byte* b,
              std::int32_t count, std::int32_t minsize, std::int32_t klen, const byte* key);

// The Feistel round function: x (h bytes) is mixed in place under the raw and the stretched key.
bool roundfun(std::int32_t h, std::int32_t klen, byte* x, const byte* kraw, std::int32_t count,
              std::int32_t slen, const byte* skey);

// Stretches a key of len bytes to size bytes. None (with a message) when the
// key is empty or the work length is below 2.
std::optional<SecretBytes> bytmixmalloc(std::int32_t len, const byte* s, std::int32_t count,
                                        std::int32_t size);

// The hash's keyed mix: data XOR a key block of n bytes, then the two-lane mix.
// The key block is the key padded by XOR with the positions when klen < n,
// else the key stretched by bytmixmalloc with one iteration.
bool kbytmixh(std::int32_t n, const byte* data, byte* out, std::int32_t klen, const byte* key,
              std::int32_t count);

// The key block alone, for callers that key several mixes with the same key.
// The file hash keys the three passes of a block with the same chaining
// value; making its key block once per block instead of once per pass saves
// a third of the work when the key is as long as the block (it is stretched):
//
//   std::optional<SecretBytes> block = kbytmixh_keyblock(65, 65, chain);
//   kbytmixh(65, x, y, *block, 1);  // each equal to kbytmixh(65, x, y, 65, chain, 1)
//   kbytmixh(65, y, x, *block, 1);
//   kbytmixh(65, x, y, *block, 1);
//
// None, with kbytmixh's warning, where kbytmixh would fail (n < 2 or klen <= 0).
std::optional<SecretBytes> kbytmixh_keyblock(std::int32_t n, std::int32_t klen, const byte* key);

// kbytmixh with a key block made by kbytmixh_keyblock for the same n: the same
// result as kbytmixh with the key itself. False, with kbytmixh's warning, when
// n < 2 or the key block does not hold n bytes.
bool kbytmixh(std::int32_t n, const byte* data, byte* out, const SecretBytes& keyblock,
              std::int32_t count);

}  // namespace mites
