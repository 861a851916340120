// The application-wide objects of the public-key layer, created during static
// initialisation and destroyed at exit: the default seed number, which serves
// as the pool the hybrid file cipher draws its file keys from, and two key
// sets made with the default constructor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/wipe.h"
#include "longnum/longnumber.h"
#include "pubkey/keyset.h"

namespace mites {

// Zero with 8 bytes until setdefaultseed() runs.
extern longnumber defaultseed;
extern std::array<keyset, 2> default_keysets;

// defaultseed := the build's default seed text (through the translation
// lookup), one byte per character, the first character least significant.
// The main frame calls it as the last step of its construction. The pool
// takes fresh bytes of the operating system again at its next use.
bool setdefaultseed();

// The file key of the hybrid file cipher: blosiz bytes drawn from the pool
// defaultseed, which is stirred in place and so advances with every draw.
// At its first use after being set, the pool (at least as long as the seed
// text) is mixed with the operating system's random bytes, so that no two
// runs draw the same keys. None for a blosiz below 1, and after a message
// when the operating system delivers no random bytes.
std::optional<SecretBytes> drawfilekey(std::int32_t blosiz);

}  // namespace mites
