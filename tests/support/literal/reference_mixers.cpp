// The literal form of the byte mixers, the keyed mixes and the Feistel
// transform: a fresh buffer per call, `%` for every reduction, one branch per
// test. It is kept as the oracle that the fast production code is compared with.
#include "literal/reference_mixers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/news.h"
#include "common/translate.h"
#include "common/wipe.h"

namespace mites::reference {

bool ispowof2(std::int32_t n) {
  if (n <= 1 || (n & 1) != 0) return false;
  do {
    // Halves n until its lowest set bit reaches bit 0, which must then be n == 1: 12 gives 6, 3
    // and false; 8 gives 4, 2, 1 and true. Any even n above 1 has a set bit, so the loop returns
    // before n reaches zero.
    n >>= 1;
    if ((n & 1) != 0) return n == 1;
  } while (n > 0);
  shownews(tr("never see this ispowof2 error"));
  return false;
}

bool isprim(std::int32_t v) {
  if (v == 2 || v == 3 || v == 5 || v == 7 || v == 11) return true;
  if (v == 4) return false;
  if (v <= 3) return true;
  // Trial division by prime candidates only, each checked with isprim itself, while b squared is
  // at most v; b is 64-bit so the square cannot overflow. For 25 the divisor 5 is still tried
  // since 25 ≤ 25; for 13 the search stops at 4.
  for (std::int64_t b = 2; b == 2 || b * b <= v; ++b) {
    if (isprim(static_cast<std::int32_t>(b)) && v % b == 0) return false;
  }
  return true;
}

namespace {

// Pass 3 of both mixers: 2n steps that rotate the visited byte by one of two
// running amounts and feed it into the other.
void final_pass(std::int32_t n, byte* w, std::int32_t s, byte A, byte B) {
  std::int64_t q = s;
  // Each step jumps to the index held in the byte at l + q, so the visiting order follows the
  // data; bit l mod 8 of the byte picks which running amount rotates it and which one grows by it,
  // both wrapping mod 256.
  for (std::int64_t l = 0; l < 2 * static_cast<std::int64_t>(n); ++l) {
    q = w[(l + q) % n] % n;
    byte e = w[q];
    if ((e >> (l % 8)) & 1) {
      w[q] = rotbyte(e, A % 8);
      B = static_cast<byte>(B + e);
    } else {
      w[q] = rotbyte(e, B % 8);
      A = static_cast<byte>(A + e);
    }
  }
}

void mixa_iteration(std::int32_t n, std::vector<byte>& w) {
  for (std::int32_t j = 0; j < n; ++j) {
    byte x = w[j];
    // Bit 2 of t complements x and bit 0 complements the result; d is reduced mod 257, so it lies
    // in 0..256 before the stored byte takes j + d mod 256.
    std::int32_t t = (j + (w[x % n] % n)) % n;
    if (t & 4) {
      x = static_cast<byte>(~x);
      w[j] = x;
    }
    std::int32_t d = (x * w[t] + j) % 257;
    w[j] = static_cast<byte>((j + d) % 256);
    if (t & 1) w[j] = static_cast<byte>(~w[j]);
    w[t] = rotbyte(w[t], j % 8);
  }

  // This pass reads w but writes its results into the copy c at position p, so its own outputs
  // never feed its later reads.
  std::vector<byte> c = w;
  std::int32_t p = n >> 1;
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t pos = (k + (w[w[(k + p) % n] % n] % n)) % n;
    if (pos & 4) w[k] = static_cast<byte>(~w[k]);
    std::int32_t d = (k + w[pos] * w[p]) % 257;
    // d / 256 adds 1 only when d is 256.
    byte v = static_cast<byte>((d + k + d / 256) % 256);
    if (pos & 1) v = static_cast<byte>(~v);
    c[p] = rotbyte(v, p % 8);
    // p starts at n / 2 and follows pos, and its last value seeds the final pass.
    p = pos;
  }
  w = std::move(c);
  final_pass(n, w.data(), p, static_cast<byte>(p % 256), static_cast<byte>((2 * p) % 256));
}

void mixb_iteration(std::int32_t n, std::vector<byte>& w) {
  for (std::int32_t j = 0; j < n; ++j) {
    byte x = w[j];
    // t comes from two data-dependent lookups; unless t is j, w[t] rotated by (t + j) mod 8 is
    // added to x, then j + 63 is added in every case.
    std::int32_t t = w[(w[(j + 1) % n] * x) % n] % n;
    if (t != j) {
      x = static_cast<byte>(x + rotbyte(w[t], (t + j) % 8));
      w[j] = x;
    }
    w[j] = static_cast<byte>(x + j + 63);
    if (j % 2 == 0) w[t] = static_cast<byte>(~w[t]);
  }

  std::int32_t p = 0;
  std::int32_t u = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    byte y = w[p];
    u = y % n;
    if (u != p) {
      y = static_cast<byte>(y + rotbyte(w[u], (p + u) % 8));
      w[p] = y;
    }
    w[p] = static_cast<byte>(y + k + 63);
    if (k % 2 == 1) w[u] = static_cast<byte>(~w[u]);
    // The step is summed in 64 bits and reduced mod n, keeping p in 0..n-1.
    p = static_cast<std::int32_t>((static_cast<std::int64_t>(p) + k + u) % n);
  }
  final_pass(n, w.data(), p, static_cast<byte>(p % 256), static_cast<byte>((p + u) % 256));
}

template <typename Iteration>
bool run_mixer(std::int32_t n, const byte* in, byte* out, std::int32_t count, Iteration iteration) {
  // Works on a copy, so in and out may be the same buffer; a count of zero or less only copies.
  if (n < 2) return false;
  std::vector<byte> w(in, in + n);
  for (std::int32_t i = 0; i < count; ++i) iteration(n, w);
  std::memcpy(out, w.data(), static_cast<std::size_t>(n));
  return true;
}

template <typename Mixer>
bool concat_mix(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
                std::int32_t count, Mixer mixer) {
  std::vector<byte> w(ina, ina + la);
  w.insert(w.end(), inb, inb + lb);
  bool mixed = mixer(la + lb, w.data(), w.data(), count);
  // Mixes ina then inb as one block and keeps la bytes from offset lb / 2: la = 10, lb = 6 keep
  // bytes 3 to 12 of the 16.
  std::memcpy(out, w.data() + lb / 2, static_cast<std::size_t>(la));
  return mixed;
}

}  // namespace

bool bytchain(std::int32_t n, byte* w, int a, int b) {
  if (n < 2) return false;
  // With n = 2, w = {0, 0}, a = 127, b = 1 the forward pass gives {127, 128} and the backward pass
  // {0, 128}.
  w[0] = static_cast<byte>(w[0] + a);
  for (std::int32_t i = 1; i < n; ++i) w[i] = static_cast<byte>(w[i] + b + w[i - 1]);
  for (std::int32_t i = n - 1; i >= 1; --i) w[i - 1] = static_cast<byte>(w[i - 1] + b + w[i]);
  return true;
}

bool bytmixa(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  return run_mixer(n, in, out, count, mixa_iteration);
}

bool bytmixb(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  return run_mixer(n, in, out, count, mixb_iteration);
}

bool catmixa(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count) {
  // Under two bytes catmixa returns true with out unwritten, whereas catmixb returns false.
  if (la < 2) return true;
  if (lb < 0) return false;
  return concat_mix(la, ina, out, lb, inb, count, bytmixa);
}

bool catmixb(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count) {
  if (la < 2 || lb < 0) return false;
  concat_mix(la, ina, out, lb, inb, count, bytmixb);
  return true;
}

namespace {

void copy_bytes(byte* to, const byte* from, std::int32_t n) {
  if (n > 0) std::memmove(to, from, static_cast<std::size_t>(n));
}

}  // namespace

bool bytmixit(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  // memmove, since in and out may overlap; a mixer refusing n under 2 makes the result false after
  // the copy.
  copy_bytes(out, in, n);
  for (std::int32_t i = 0; i < count; ++i) {
    bytchain(n, out, 127, 1);
    if (!bytmixa(n, out, out, 1)) return false;
    if (!bytmixb(n, out, out, 1)) return false;
  }
  return true;
}

bool bytmixpair(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  if (n < 0) return count <= 0;
  // The second stream is copied from in before out is written, so in may equal out; the streams
  // differ in chain constants and mixer order, and are XORed at the end.
  SecretBytes second(in, static_cast<std::size_t>(n));
  copy_bytes(out, in, n);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!bytchain(n, out, 127, 1) || !bytmixa(n, out, out, 1) || !bytmixb(n, out, out, 1)) return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (!bytchain(n, second.data(), 63, 7) || !bytmixb(n, second.data(), second.data(), 1) ||
        !bytmixa(n, second.data(), second.data(), 1))
      return false;
  }
  for (std::int32_t i = 0; i < n; ++i) out[i] ^= second[static_cast<std::size_t>(i)];
  return true;
}

bool kbytmixx(std::int32_t la, const byte* a, byte* out, std::int32_t lb, const byte* b,
              std::int32_t count, std::int32_t minsize, std::int32_t klen, const byte* key) {
  if (la < 0 || lb < 0) {
    shownews(tr("warning, something wrong in kbytmixx"));
    return false;
  }
  std::int32_t total = la + lb;
  std::int32_t m = std::max(minsize, total);
  SecretBytes w(static_cast<std::size_t>(m));
  // The block is a (plus key[i mod klen] when a key is given), then b, then filler i mod 256: la =
  // 4, lb = 3, minsize = 20 give bytes 7 to 19 the values 7 to 19.
  for (std::int32_t i = 0; i < la; ++i) {
    w[i] = (klen != 0 && key != nullptr) ? static_cast<byte>(key[i % klen] + a[i]) : a[i];
  }
  for (std::int32_t j = 0; j < lb; ++j) w[la + j] = b[j];
  for (std::int32_t i = total; i < m; ++i) w[i] = static_cast<byte>(i % 256);
  SecretBytes r(static_cast<std::size_t>(m));
  if (!bytmixpair(m, w.data(), r.data(), count)) {
    shownews(tr("warning, something wrong in kbytmixx"));
    return false;
  }
  copy_bytes(out, r.data() + lb / 2, la);
  return true;
}

bool roundfun(std::int32_t h, std::int32_t klen, byte* x, const byte* kraw, std::int32_t count,
              std::int32_t slen, const byte* skey) {
  SecretBytes r(static_cast<std::size_t>(std::max(h, 0)));
  // x changes only when the keyed mix succeeds; the result is true either way.
  if (kbytmixx(h, x, r.data(), klen, kraw, count, 20, slen, skey)) copy_bytes(x, r.data(), h);
  return true;
}

std::optional<SecretBytes> bytmixmalloc(std::int32_t len, const byte* s, std::int32_t count,
                                        std::int32_t size) {
  std::int32_t m = size >= len ? size : len;
  if (len <= 0 || size < 0 || m < 2) {
    shownews(tr("error in bytmixmalloc"));
    return std::nullopt;
  }
  SecretBytes w(static_cast<std::size_t>(m));
  // The input repeats up to m = max(size, len) and the first size bytes are kept: len = 3, size =
  // 8 mix s0 s1 s2 s0 s1 s2 s0 s1.
  for (std::int32_t i = 0; i < m; ++i) w[i] = s[i % len];
  SecretBytes r(static_cast<std::size_t>(m));
  if (!bytmixpair(m, w.data(), r.data(), count)) {
    shownews(tr("error in bytmixmalloc"));
    return std::nullopt;
  }
  if (m == size) return r;
  return SecretBytes(r.data(), static_cast<std::size_t>(size));
}

bool kbytmixh(std::int32_t n, const byte* data, byte* out, std::int32_t klen, const byte* key,
              std::int32_t count) {
  if (n < 2 || klen <= 0) {
    shownews(tr("warning, something wrong in kbytmixx"));
    return false;
  }
  SecretBytes w;
  if (klen < n) {
    w = SecretBytes(static_cast<std::size_t>(n));
    copy_bytes(w.data(), key, klen);
    // A short key is extended from its own bytes, as the hash fills its first block: klen = 2, n =
    // 5 give k0 ^ 2, k1 ^ 3, k0 ^ 4; a longer key is mixed down to n bytes.
    for (std::int32_t i = klen; i < n; ++i) w[i] = static_cast<byte>(w[i % klen] ^ (i % 256));
  } else {
    std::optional<SecretBytes> stretched = bytmixmalloc(klen, key, 1, n);
    if (!stretched) {
      shownews(tr("warning, something wrong in kbytmixx"));
      return false;
    }
    w = std::move(*stretched);
  }
  for (std::int32_t i = 0; i < n; ++i) w[i] ^= data[i];
  if (!bytmixpair(n, w.data(), out, count)) {
    shownews(tr("warning, something wrong in kbytmixx"));
    return false;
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
    // An odd size drops its last byte, which out never receives.
    --size;
  }
  // rounds is taken as a signed byte: positive runs forward rounds, negative that many inverse
  // rounds (200 gives -56), zero leaves out unwritten.
  const auto signed_rounds = static_cast<std::int8_t>(rounds);
  const std::int32_t h = size / 2;
  const auto half_bytes = static_cast<std::size_t>(h);
  SecretBytes work(in, static_cast<std::size_t>(size));

  if (signed_rounds > 0) {
    for (int round = 0; round < signed_rounds; ++round) {
      // Forward round: (L, R) becomes (R, F(R) XOR L), with F the round function.
      std::memcpy(out, work.data() + h, half_bytes);
      std::memcpy(out + h, work.data() + h, half_bytes);
      if (!roundfun(h, klen, out + h, kraw, count, slen, skey)) {
        shownews(tr("roundfun ERROR!"));
        return false;
      }
      for (std::int32_t k = 0; k < h; ++k) out[h + k] ^= work[static_cast<std::size_t>(k)];
      // Each round's output is the next one's input; work was copied from in first, so in and out
      // may coincide.
      std::memcpy(work.data(), out, static_cast<std::size_t>(size));
    }
  } else if (signed_rounds < 0) {
    for (int round = 0; round < -signed_rounds; ++round) {
      // Inverse round: (L, R) becomes (F(L) XOR R, L), which undoes a forward round.
      std::memcpy(out + h, work.data(), half_bytes);
      std::memcpy(out, work.data(), half_bytes);
      if (!roundfun(h, klen, out, kraw, count, slen, skey)) {
        shownews(tr("roundfun ERROR!"));
        return false;
      }
      for (std::int32_t k = 0; k < h; ++k) out[k] ^= work[static_cast<std::size_t>(h + k)];
      std::memcpy(work.data(), out, static_cast<std::size_t>(size));
    }
  }
  return true;
}

}  // namespace mites::reference
