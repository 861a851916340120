/*
 * Byte mixers built on the detail mixing routines. bytmixit copies its input to out and runs the
 * iterated mix there, and bytmixpair runs the two-lane mix. kbytmixx mixes two inputs, with an
 * optional repeating key, in a block of at least minsize bytes. kbytmixh XORs the data with a key
 * block before the two-lane mix. The key block can be built once with kbytmixh_keyblock and passed
 * to the second kbytmixh, which gives the same output as the first for the same key, since both
 * feed make_keyblock's bytes through mix_with_keyblock.
 */
#include "mix/keyed.h"

#include <algorithm>
#include <cstring>

#include "common/news.h"
#include "common/translate.h"
#include "mix/mixers.h"
#include "mix/pair_mix.h"
#include "mix/scratch.h"

namespace mites {

namespace {

constexpr std::size_t kStackBlock = 1024;

void copy_bytes(byte* to, const byte* from, std::int32_t n) {
  if (n > 0) std::memmove(to, from, static_cast<std::size_t>(n));
}

void warn_kbytmixx() { shownews(tr("warning, something wrong in kbytmixx")); }

}  // namespace

// out takes a copy first, so count <= 0 leaves a plain copy, and n < 2 with count > 0 returns
// false over that copy. memmove lets in and out overlap.
bool bytmixit(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  copy_bytes(out, in, n);
  if (count <= 0) return true;
  if (n < 2) return false;
  detail::iterated_mix(static_cast<std::uint32_t>(n), out, count);
  return true;
}

bool bytmixpair(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  // A negative n writes nothing, and the answer depends on count alone.
  if (n < 0) return count <= 0;
  if (count <= 0) {
    // both lanes stay copies of the input: their XOR is zero
    if (n > 0) std::memset(out, 0, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 2) {
    copy_bytes(out, in, n);
    return false;
  }
  detail::pair_mix(static_cast<std::uint32_t>(n), in, out, count);
  return true;
}

bool kbytmixx(std::int32_t la, const byte* a, byte* out, std::int32_t lb, const byte* b,
              std::int32_t count, std::int32_t minsize, std::int32_t klen, const byte* key) {
  if (la < 0 || lb < 0) {
    warn_kbytmixx();
    return false;
  }
  const std::int32_t total = la + lb;
  // The work block is the larger of minsize and la + lb; la = 5, lb = 3 and minsize 20 give 20.
  const std::int32_t m = std::max(minsize, total);
  // a negative klen repeats |klen| key bytes, as the remainder of i by klen does
  const std::int32_t period = klen < 0 ? -klen : klen;
  if (count <= 0) {
    // both lanes of the mix stay copies of the work block: their XOR is zero
    if (la > 0) std::memset(out, 0, static_cast<std::size_t>(la));
    return true;
  }
  if (m < 2) {
    warn_kbytmixx();
    return false;
  }
  // With klen 0 or a null key pointer, no key reaches the mix.
  const bool keyed = klen != 0 && key != nullptr;
  const detail::KeyedWork work{static_cast<std::uint32_t>(m),  a,
                               static_cast<std::uint32_t>(la), b,
                               static_cast<std::uint32_t>(lb), keyed ? key : nullptr,
                               static_cast<std::uint32_t>(period)};
  detail::keyed_pair_mix(work, count, out);
  return true;
}

bool roundfun(std::int32_t h, std::int32_t klen, byte* x, const byte* kraw, std::int32_t count,
              std::int32_t slen, const byte* skey) {
  // kbytmixx reads x whole before it writes, and writes only on success
  kbytmixx(h, x, x, klen, kraw, count, 20, slen, skey);
  return true;
}

std::optional<SecretBytes> bytmixmalloc(std::int32_t len, const byte* s, std::int32_t count,
                                        std::int32_t size) {
  const std::int32_t m = size >= len ? size : len;
  if (len <= 0 || size < 0 || m < 2) {
    shownews(tr("error in bytmixmalloc"));
    return std::nullopt;
  }
  detail::ScratchBlock<kStackBlock> w(static_cast<std::size_t>(m));
  std::memcpy(w.data(), s, static_cast<std::size_t>(len));
  // s is repeated to fill the block: len 3 and size 7 give s0 s1 s2 s0 s1 s2 s0. When size < len,
  // the block holds all of s and only the first size bytes come back.
  for (std::int32_t i = len, k = 0; i < m; ++i) {
    w.data()[i] = s[k];
    if (++k == len) k = 0;
  }
  bytmixpair(m, w.data(), w.data(), count);
  return SecretBytes(w.data(), static_cast<std::size_t>(size));
}

namespace {

// Writes the n-byte key block; n >= 2 and klen >= 1.
void make_keyblock(std::int32_t n, std::int32_t klen, const byte* key, byte* block) {
  const auto size = static_cast<std::size_t>(n);
  if (klen < n) {
    std::memcpy(block, key, static_cast<std::size_t>(klen));
    for (std::int32_t i = klen, k = 0; i < n; ++i) {
      // k stays below klen, so each new byte is a key byte XOR its index cut to 8 bits. With klen
      // 2 and n 5: block[2] = key[0] ^ 2, block[3] = key[1] ^ 3, block[4] = key[0] ^ 4.
      block[i] = static_cast<byte>(block[k] ^ i);
      if (++k == klen) k = 0;
    }
  } else {
    // the key stretched with one iteration: the mix of the whole key, cut to n bytes
    detail::ScratchBlock<kStackBlock> stretched(static_cast<std::size_t>(klen));
    // klen >= n >= 2 here, so the mix gets at least two bytes, and the first n are kept.
    detail::pair_mix(static_cast<std::uint32_t>(klen), key, stretched.data(), 1);
    std::memcpy(block, stretched.data(), size);
  }
}

// data XOR the key block, then the two-lane mix; n >= 2.
void mix_with_keyblock(std::int32_t n, const byte* data, byte* out, byte* keyed,
                       std::int32_t count) {
  // keyed is overwritten in place, which is why callers pass a scratch block rather than a key
  // block they keep.
  for (std::int32_t i = 0; i < n; ++i) keyed[i] ^= data[i];
  bytmixpair(n, keyed, out, count);
}

}  // namespace

bool kbytmixh(std::int32_t n, const byte* data, byte* out, std::int32_t klen, const byte* key,
              std::int32_t count) {
  if (n < 2 || klen <= 0) {
    warn_kbytmixx();
    return false;
  }
  detail::ScratchBlock<kStackBlock> w(static_cast<std::size_t>(n));
  make_keyblock(n, klen, key, w.data());
  mix_with_keyblock(n, data, out, w.data(), count);
  return true;
}

std::optional<SecretBytes> kbytmixh_keyblock(std::int32_t n, std::int32_t klen, const byte* key) {
  if (n < 2 || klen <= 0) {
    warn_kbytmixx();
    return std::nullopt;
  }
  SecretBytes block(static_cast<std::size_t>(n));
  make_keyblock(n, klen, key, block.data());
  return block;
}

bool kbytmixh(std::int32_t n, const byte* data, byte* out, const SecretBytes& keyblock,
              std::int32_t count) {
  if (n < 2 || keyblock.size() != static_cast<std::size_t>(n)) {
    warn_kbytmixx();
    return false;
  }
  detail::ScratchBlock<kStackBlock> w(keyblock.size());
  // The const key block is copied because mix_with_keyblock XORs into its block argument.
  std::memcpy(w.data(), keyblock.data(), keyblock.size());
  mix_with_keyblock(n, data, out, w.data(), count);
  return true;
}

}  // namespace mites
