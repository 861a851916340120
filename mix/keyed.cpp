#include "mix/keyed.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/news.h"
#include "common/translate.h"
#include "mix/mixers.h"

namespace mites {

namespace {

void copy_bytes(byte* to, const byte* from, std::int32_t n) {
  if (n > 0) std::memmove(to, from, static_cast<std::size_t>(n));
}

}  // namespace

bool bytmixit(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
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

}  // namespace mites
