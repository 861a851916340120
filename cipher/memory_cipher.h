// The file cipher on bytes in memory: the same "_c3" layout, blocks and key
// as encipher_file, for small secrets that must never reach a disk in the
// clear (the private numbers of a protected key file). Nothing is shown: the
// callers say what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/outcome.h"
#include "common/wipe.h"
#include "mix/bytes.h"

namespace mites {

// Exactly the bytes encipher_file writes for a file holding plain (with its
// own random filler), under the fixed settings of common/cipher_settings.h.
// None when the key is empty or the system gives no random bytes.
std::optional<std::vector<byte>> encipher_bytes(const byte* plain, std::size_t size, const byte* key,
                                                std::int32_t klen);

// The plain bytes of what encipher_bytes (or encipher_file) made; plain is
// replaced only on success. empty_key for an empty key; not_enciphered when
// size is no whole number of blocks; wrong_key when the header test fails;
// truncated when the header announces more blocks than there are, and
// not_enciphered when fewer.
Outcome decipher_bytes(const byte* cipher, std::size_t size, const byte* key, std::int32_t klen,
                       SecretBytes& plain);

}  // namespace mites
