/*
 * Enciphers and deciphers byte buffers in memory with the same header, filler, block layout and
 * chaining as the file cipher, using the fixed settings of common/cipher_settings.h.
 * encipher_bytes builds the plain stream (header, random filler, data ending at the last block's
 * end) and then chains and enciphers it block by block. decipher_bytes reverses this: it first
 * checks the key by the first block's header, then checks the length against the blocks present.
 */
#include "cipher/memory_cipher.h"

#include <cstdio>
#include <cstring>

#include "cipher/block_stream.h"
#include "cipher/stream_layout.h"
#include "common/cipher_settings.h"
#include "common/random.h"
#include "mix/keyed.h"

namespace mites {

namespace {

// The stretched key of the Feistel rounds, as the file cipher makes it.
std::optional<SecretBytes> stretch(const byte* key, std::int32_t klen) {
  // An empty key has nothing to stretch, so both directions refuse it here.
  if (key == nullptr || klen <= 0) return std::nullopt;
  return bytmixmalloc(klen, key, 6, half);
}

}  // namespace

std::optional<std::vector<byte>> encipher_bytes(const byte* plain, std::size_t size, const byte* key,
                                                std::int32_t klen) {
  const std::optional<SecretBytes> stretched = stretch(key, klen);
  if (!stretched) return std::nullopt;
  const FeistelSetup feistel{half, klen, key, rounds, mixcount, half, stretched->data()};
  const std::size_t block = feistel.block_bytes();
  // layout_for gives the block count and the offset where the data starts, so that the data ends
  // exactly at the end of the last block.
  const StreamLayout layout = layout_for(static_cast<std::int64_t>(size), static_cast<std::int64_t>(block));
  SecretBytes stream(static_cast<std::size_t>(layout.block_count) * block);
  char header[32];
  const int header_length =
      std::snprintf(header, sizeof header, "%s%lld ", c3_header_tag, static_cast<long long>(size));
  const auto data_start = static_cast<std::size_t>(layout.data_start);
  std::memcpy(stream.data(), header, static_cast<std::size_t>(header_length));
  byte* filler = stream.data() + header_length;
  // The filler fills the gap between the header's end and data_start; without random bytes,
  // nothing is returned.
  if (!os_random_bytes(filler, data_start - static_cast<std::size_t>(header_length))) return std::nullopt;
  if (size > 0) std::memcpy(stream.data() + data_start, plain, size);
  // Chained as the file cipher chains: each plain block XOR the cipher block before it.
  for (std::size_t at = 0; at < stream.size(); at += block) {
    if (at > 0) {
      for (std::size_t k = 0; k < block; ++k) stream[at + k] ^= stream[at - block + k];
    }
    feistel.transform(stream.data() + at, stream.data() + at, 1);
  }
  return std::vector<byte>(stream.data(), stream.data() + stream.size());
}

Outcome decipher_bytes(const byte* cipher, std::size_t size, const byte* key, std::int32_t klen,
                       SecretBytes& plain) {
  const std::optional<SecretBytes> stretched = stretch(key, klen);
  if (!stretched) return Outcome::failed(Failure::empty_key);
  const FeistelSetup feistel{half, klen, key, -rounds, mixcount, half, stretched->data()};
  const std::size_t block = feistel.block_bytes();
  if (size == 0 || size % block != 0) return Outcome::failed(Failure::not_enciphered);
  SecretBytes stream(size);
  // All blocks are deciphered at once; chaining is undone afterwards with the input cipher blocks,
  // not the deciphered ones.
  feistel.transform(cipher, stream.data(), size / block);
  for (std::size_t at = block; at < size; at += block) {
    for (std::size_t k = 0; k < block; ++k) stream[at + k] ^= cipher[at - block + k];
  }
  // Only the first block's header is read; if it does not parse, the key is taken to be wrong.
  const std::optional<std::int64_t> length = parse_stream_header(stream.data(), block, c3_header_tag);
  if (!length) return Outcome::failed(Failure::wrong_key);
  // A length beyond size is refused before layout_for sizes anything from it.
  if (static_cast<std::uint64_t>(*length) > size) return Outcome::failed(Failure::truncated);
  const StreamLayout layout = layout_for(*length, static_cast<std::int64_t>(block));
  const auto needed = static_cast<std::uint64_t>(layout.block_count) * block;
  if (needed > size) return Outcome::failed(Failure::truncated);
  if (needed < size) return Outcome::failed(Failure::not_enciphered);
  plain = SecretBytes(stream.data() + layout.data_start, static_cast<std::size_t>(*length));
  return Outcome::done();
}

}  // namespace mites
