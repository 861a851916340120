// Conversions between long numbers and floating-point reals.
#include <cmath>
#include <cstdint>

#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

// Base-256 digits from the top, each quotient rounded to double precision
// before its floor is taken: exact up to 2^53, an estimate above.
bool longnumber::fromreal(long double x) {
  // Infinity has no digits and NaN no value: both are refused like negatives.
  if (!std::isfinite(x) || x < 0) return false;
  if (x < 65536) return setint(static_cast<std::uint32_t>(std::floor(x)));
  std::uint32_t n = 1;
  for (long double power = 256; power <= x; power *= 256) ++n;
  if (!resize_checked(static_cast<std::uint64_t>(n) + 1, true)) return false;
  buf[n] = 0;
  long double a = std::pow(256.0L, static_cast<long double>(n - 1));
  for (std::uint32_t i = n; i > 0; --i) {
    const double b = std::floor(static_cast<double>(x / a));
    const auto digit = static_cast<std::uint32_t>(static_cast<std::uint64_t>(b) % 256);
    buf[i - 1] = static_cast<byte>(digit);
    x -= a * digit;
    a /= 256;
  }
  counted = false;
  countlen();
  return true;
}

bool longnumber::toreal(long double& out) {
  trimnum();
  if (len == 0) return false;
  const double top = std::pow(256.0, static_cast<double>(len - 1));
  if (std::isinf(top)) return false;  // from 129 significant bytes on
  long double a = top;
  long double sum = a * buf[len - 1];
  for (std::uint32_t i = len - 1; i > 0; --i) {
    a /= 256;
    sum += a * buf[i - 1];
  }
  out = sum;
  return true;
}

double longnumber::todouble() {
  trimnum();
  if (len == 0) return 0.0;
  double sum = 0;
  double factor = 1;
  for (std::uint32_t i = 0; i < len; ++i) {
    sum += buf[i] * factor;
    factor *= 256;
  }
  news("longnumber converted");
  return sum;
}

}  // namespace mites
