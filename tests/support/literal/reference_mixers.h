// The literal form of the byte mixers, the keyed mixes and the Feistel
// transform, kept as the oracle for the fast production code: the same
// signatures as the production functions, the same results, byte for byte.
#pragma once

#include <cstdint>
#include <optional>

#include "common/wipe.h"
#include "mix/bytes.h"

namespace mites::reference {

constexpr byte rotbyte(byte v, unsigned r) {
  r &= 7u;
  return r == 0 ? v : static_cast<byte>((v >> r) | (v << (8u - r)));
}

bool ispowof2(std::int32_t n);
bool isprim(std::int32_t v);

bool bytchain(std::int32_t n, byte* w, int a, int b);
bool bytmixa(std::int32_t n, const byte* in, byte* out, std::int32_t count);
bool bytmixb(std::int32_t n, const byte* in, byte* out, std::int32_t count);
bool catmixa(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count);
bool catmixb(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count);

bool bytmixit(std::int32_t n, const byte* in, byte* out, std::int32_t count);
bool bytmixpair(std::int32_t n, const byte* in, byte* out, std::int32_t count);
bool kbytmixx(std::int32_t la, const byte* a, byte* out, std::int32_t lb, const byte* b,
              std::int32_t count, std::int32_t minsize, std::int32_t klen, const byte* key);
bool roundfun(std::int32_t h, std::int32_t klen, byte* x, const byte* kraw, std::int32_t count,
              std::int32_t slen, const byte* skey);
std::optional<SecretBytes> bytmixmalloc(std::int32_t len, const byte* s, std::int32_t count,
                                        std::int32_t size);
bool kbytmixh(std::int32_t n, const byte* data, byte* out, std::int32_t klen, const byte* key,
              std::int32_t count);

bool dofeistel(std::int32_t size, std::int32_t klen, const byte* in, byte* out, const byte* kraw,
               int rounds, std::int32_t count, std::int32_t slen, const byte* skey);

}  // namespace mites::reference
