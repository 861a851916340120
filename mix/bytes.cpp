/*
 * Two small integer tests: ispowof2 halves an even n until bit 0 is set, and isprim tries division
 * by primes up to the square root.
 */
#include "mix/bytes.h"

#include "common/news.h"
#include "common/translate.h"

namespace mites {

bool ispowof2(std::int32_t n) {
  if (n <= 1 || (n & 1) != 0) return false;
  do {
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
  // b is 64-bit so b * b cannot overflow.
  for (std::int64_t b = 2; b == 2 || b * b <= v; ++b) {
    if (isprim(static_cast<std::int32_t>(b)) && v % b == 0) return false;
  }
  return true;
}

}  // namespace mites
