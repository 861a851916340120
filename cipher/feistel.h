// The Feistel block transform of the file cipher: positive rounds encipher,
// negative rounds decipher, the same round function and key in every round.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mix/bytes.h"

namespace mites {

// The rounds alone, on the 2 * h bytes of state: rounds > 0 encipher, rounds
// < 0 decipher (every int counts, not only a signed byte). next is a second
// area of 2 * h bytes that each round is built in; after a round both hold
// its result, and with rounds = 0 neither is touched. False as soon as a
// round function fails, with state and next then partly transformed.
bool feistel_rounds(std::int32_t h, byte* state, byte* next, int rounds, std::int32_t klen, const byte* kraw,
                    std::int32_t count, std::int32_t slen, const byte* skey);

// rounds counts only by its low 8 bits, read as a signed byte (252 means -4).
// out may be the same array as in. Odd sizes are cut by one byte with a message.
bool dofeistel(std::int32_t size, std::int32_t klen, const byte* in, byte* out, const byte* kraw,
               int rounds, std::int32_t count, std::int32_t slen, const byte* skey);

// dofeistel on `blocks` independent blocks of size bytes each, stored back to
// back: out + i * size receives the transform of in + i * size. in and out are
// either the same array or do not overlap. Returns false, with dofeistel's
// message, where dofeistel would fail (size < 2); out is then unspecified.
// Many blocks at once let the transform run them side by side.
bool dofeistel_blocks(std::int32_t size, std::int32_t klen, const byte* in, byte* out,
                      std::size_t blocks, const byte* kraw, int rounds, std::int32_t count,
                      std::int32_t slen, const byte* skey);

}  // namespace mites
