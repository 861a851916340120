// Conversions between long numbers and byte arrays and texts.
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "longnum/internal.h"
#include "longnum/longnumber.h"
#include "longnum/utf8.h"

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

// The cases every numeral writer settles first: zero is "0" (true), and a text
// longer than longest_text at chars_per_byte is refused with the message
// (false, out unchanged). Empty when the digits are due; x is counted then.
std::optional<bool> numeral_short_cases(longnumber& x, std::string& out, double chars_per_byte, bool force) {
  x.countlen(force);
  if (x.len == 0) {
    out = tr("0");
    return true;
  }
  if (x.len * chars_per_byte > longest_text) {
    news("number too large\nfor wxString");
    return false;
  }
  return std::nullopt;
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
  if (const auto result = numeral_short_cases(*this, out, decimal_digits_per_byte, false)) return *result;
  trimnum();
  out = kernel::decimal_text(natural_of(*this));
  return true;
}

namespace {

constexpr double binary_chars_per_byte = 9;
constexpr double hex_chars_per_byte = 2;

// The value of a digit character in the base, or -1. Characters above 255
// are never digits (their low byte might look like one).
int digit_value(char32_t c, unsigned base) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (base == 16 && c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (base == 16 && c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace

bool longnumber::fromstring(const std::string& text) {
  const std::vector<char32_t> characters = code_points(text);
  if (characters.empty()) {
    setint(0);
    return false;
  }
  for (char32_t c : characters) {
    if (c > 255) {
      news("text has characters above 255:\n they do not fit one byte each");
      return false;
    }
  }
  if (characters.size() > UINT32_MAX || !resize(static_cast<std::uint32_t>(characters.size()), false)) {
    return false;
  }
  for (std::size_t i = 0; i < characters.size(); ++i) buf[i] = static_cast<byte>(characters[i]);
  counted = false;
  countlen();
  return true;
}

bool longnumber::tostring(std::string& out, bool show) {
  countlen();
  trimnum();
  std::string text;
  for (std::uint32_t i = 0; i < size && buf[i] != 0; ++i) append_utf8(text, buf[i]);
  if (show) shownews(text);
  out = text;
  return true;
}

// The shift-and-add of the digit values d * base^k, with the accumulator's
// buffer growing as those steps grow it (sizes.h). The value is built on limbs.
bool longnumber::fromnumeral(const std::string& text, unsigned base) {
  const std::vector<char32_t> characters = code_points(text);
  if (characters.empty()) {
    news("empty string");
    return false;
  }
  counted = false;
  kernel::natural accumulator, power{1};
  std::uint64_t accumulator_size = numeral_start_size();
  const std::size_t n = characters.size();
  for (std::size_t i = n; i-- > 0;) {
    const int value = digit_value(characters[i], base);
    if (value < 0) {
      // Formatted and shown as it stands, without the translation lookup.
      shownews(std::string(base == 10 ? "non_number encountered\n at position "
                                      : "non_hexnumber encountered\n at position ") +
               std::to_string(i));
      if (i != n - 1) return leave(*this, accumulator, {accumulator_size});
      setint(0);
      return false;
    }
    kernel::natural digit;
    if (value != 0) {
      digit = power;
      kernel::multiply_small(digit, static_cast<kernel::limb>(value));
    }
    accumulator_size = numeral_size_for_digit(accumulator_size, digit, accumulator);
    kernel::add_to(accumulator, digit);
    kernel::multiply_small(power, base);
  }
  return leave(*this, accumulator, {accumulator_size});
}

bool longnumber::fromdecimal(const std::string& text) { return fromnumeral(text, 10); }

bool longnumber::fromhex(const std::string& text) { return fromnumeral(text, 16); }

bool longnumber::tobinary(std::string& out) {
  if (const auto result = numeral_short_cases(*this, out, binary_chars_per_byte, true)) return *result;
  const std::string one = tr("1"), zero = tr("0"), blank = tr(" ");
  out.clear();
  for (std::int64_t b = topbit; b >= 0; --b) {
    out += ((buf[b / 8] >> (b % 8)) & 1) != 0 ? one : zero;
    if (b % 8 == 0) out += blank;
  }
  return true;
}

// The digits straight from the bytes: the same text as dividing by 16 digit by digit.
bool longnumber::tohex(std::string& out) {
  if (const auto result = numeral_short_cases(*this, out, hex_chars_per_byte, false)) return *result;
  trimnum();
  static const char digits[] = "0123456789abcdef";
  out.clear();
  if (buf[len - 1] >= 16) out.push_back(digits[buf[len - 1] >> 4]);
  out.push_back(digits[buf[len - 1] & 15]);
  for (std::uint32_t i = len - 1; i > 0; --i) {
    out.push_back(digits[buf[i - 1] >> 4]);
    out.push_back(digits[buf[i - 1] & 15]);
  }
  return true;
}

void longnumber::revstring(std::string& text) {
  // Whole characters change places; the bytes of each keep their order.
  const std::vector<std::size_t> lengths = character_lengths(text);
  std::string reversed;
  reversed.reserve(text.size());
  std::size_t end = text.size();
  for (auto it = lengths.rbegin(); it != lengths.rend(); ++it) {
    end -= *it;
    reversed.append(text, end, *it);
  }
  text = reversed;
}

}  // namespace mites
