// The Feistel block transform of the file cipher: positive rounds encipher,
// negative rounds decipher, the same round function and key in every round.
#pragma once

#include <cstdint>

#include "mix/block.h"

namespace mites {

// rounds counts only by its low 8 bits, read as a signed byte (252 means -4).
// out may be the same array as in. Odd sizes are cut by one byte with a message.
bool dofeistel(std::int32_t size, std::int32_t klen, const byte* in, byte* out, const byte* kraw,
               int rounds, std::int32_t count, std::int32_t slen, const byte* skey);

}  // namespace mites
