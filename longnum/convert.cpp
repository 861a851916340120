// Conversions between long numbers and byte arrays and texts.
#include <cstring>
#include <functional>
#include <vector>

#include "longnum/internal.h"
#include "longnum/limbs.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

namespace {

// Decimal digits per byte (8 * log10 2, rounded) and the longest text a
// conversion may produce.
constexpr double decimal_digits_per_byte = 2.40824;
constexpr double longest_text = 32767;

bool overlaps(const std::uint8_t* a, std::size_t asize, const std::uint8_t* b, std::size_t bsize) {
  std::less<const std::uint8_t*> before;
  return before(a, b + bsize) && before(b, a + asize);
}

}  // namespace

bool longnumber::frombytes(const byte* bytes, std::int32_t n) {
  counted = false;
  // A negative count is no count at all: refuse it like an empty one.
  const std::uint32_t count = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  // The source may lie inside our own buffer, which resize replaces.
  std::vector<byte> own_copy;
  if (count > 0 && overlaps(bytes, count, buf, size)) {
    own_copy.assign(bytes, bytes + count);
    bytes = own_copy.data();
  }
  if (!resize(count, false)) return false;
  if (count > 0) std::memcpy(buf, bytes, count);
  countlen(true);
  return true;
}

bool longnumber::todecimal(std::string& out) {
  countlen();
  if (len == 0) {
    out = tr("0");
    return true;
  }
  if (len * decimal_digits_per_byte > longest_text) {
    news("number too large\nfor wxString");
    return false;
  }
  trimnum();
  out = limbs::decimal_text(limbs::from_bytes(buf, len));
  return true;
}

}  // namespace mites
