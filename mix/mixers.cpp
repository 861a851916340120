#include "mix/mixers.h"

#include <cstring>
#include <vector>

namespace mites {

namespace {

// Pass 3 of both mixers: 2n steps that rotate the visited byte by one of two
// running amounts and feed it into the other.
void final_pass(std::int32_t n, byte* w, std::int32_t s, byte A, byte B) {
  std::int64_t q = s;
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

  std::vector<byte> c = w;
  std::int32_t p = n >> 1;
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t pos = (k + (w[w[(k + p) % n] % n] % n)) % n;
    if (pos & 4) w[k] = static_cast<byte>(~w[k]);
    std::int32_t d = (k + w[pos] * w[p]) % 257;
    byte v = static_cast<byte>((d + k + d / 256) % 256);
    if (pos & 1) v = static_cast<byte>(~v);
    c[p] = rotbyte(v, p % 8);
    p = pos;
  }
  w = std::move(c);
  final_pass(n, w.data(), p, static_cast<byte>(p % 256), static_cast<byte>((2 * p) % 256));
}

void mixb_iteration(std::int32_t n, std::vector<byte>& w) {
  for (std::int32_t j = 0; j < n; ++j) {
    byte x = w[j];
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
    p = static_cast<std::int32_t>((static_cast<std::int64_t>(p) + k + u) % n);
  }
  final_pass(n, w.data(), p, static_cast<byte>(p % 256), static_cast<byte>((p + u) % 256));
}

template <typename Iteration>
bool run_mixer(std::int32_t n, const byte* in, byte* out, std::int32_t count, Iteration iteration) {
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
  std::memcpy(out, w.data() + lb / 2, static_cast<std::size_t>(la));
  return mixed;
}

}  // namespace

bool bytchain(std::int32_t n, byte* w, int a, int b) {
  if (n < 2) return false;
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

}  // namespace mites
