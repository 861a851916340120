// The decimal and hexadecimal readers of the long number, against GMP. Bit 0
// of the first byte picks the base (decimal, hexadecimal); bit 1 what the
// rest is:
//   a text: read by fromdecimal or fromhex. Any text leaves the record within
//     its cache rules; a well-formed numeral (digits of the base only, upper
//     or lower case) is read to GMP's value, written back by todecimal or
//     tohex as the same numeral without leading zeros, in lower case, and
//     that text reads as the same value again;
//   a value (bytes, least significant first): written by todecimal or tohex
//     as GMP writes it, and read back to the same value.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/gmp_support.h"
#include "longnum/longnumber.h"

namespace {

using mites::longnumber;
using mites::fuzz::cache_ok;
using mites::fuzz::check;
using mites::fuzz::Mpz;

// The writers refuse values whose text would pass this many characters.
constexpr double longest_text = 32767;

bool is_digit(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

bool is_numeral(const std::string& text, int base) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c, base)) return false;
  }
  return true;
}

// The numeral as the writers give it: no leading zeros, lower case, "0" for zero.
std::string canonical(std::string text) {
  const std::size_t first = text.find_first_not_of('0');
  text = first == std::string::npos ? "0" : text.substr(first);
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool read_numeral(longnumber& x, const std::string& text, int base) {
  return base == 10 ? x.fromdecimal(text) : x.fromhex(text);
}

// The numeral of x, or false when the writer refuses (then only for a value
// whose text would be too long).
bool write_numeral(longnumber& x, std::string& text, int base) {
  const bool written = base == 10 ? x.todecimal(text) : x.tohex(text);
  x.countlen(true);
  const double chars_per_byte = base == 10 ? 2.40824 : 2;
  check(written || x.len * chars_per_byte > longest_text, "a writer refused a short value");
  return written;
}

void read_text(const std::string& text, int base) {
  longnumber x(8);
  const bool read = read_numeral(x, text, base);
  check(cache_ok(x), "the reader breaks the cache rules");
  if (!is_numeral(text, base)) return;
  check(read, "a well-formed numeral is refused");
  Mpz expected;
  mpz_set_str(expected.get(), text.c_str(), base);
  check(mites::fuzz::mpz_of(x) == expected, "a numeral reads as another value than GMP's");
  std::string written;
  if (!write_numeral(x, written, base)) return;
  check(written == canonical(text), "the numeral is not written back as it was read");
  longnumber again(8);
  check(read_numeral(again, written, base), "a written numeral is refused");
  check(mites::fuzz::mpz_of(again) == expected, "a written numeral reads as another value");
}

void write_value(const std::uint8_t* data, std::size_t size, int base) {
  longnumber x(8);
  if (!x.frombytes(data, static_cast<std::int32_t>(size))) return;  // size 0: no record to read
  const Mpz value = mites::fuzz::mpz_of(data, size);
  std::string written;
  if (!write_numeral(x, written, base)) return;
  check(written == value.text(base), "a value is written otherwise than GMP writes it");
  longnumber back(8);
  check(read_numeral(back, written, base), "a written numeral is refused");
  check(cache_ok(back), "the reader breaks the cache rules");
  check(mites::fuzz::mpz_of(back) == value, "a value does not come back from its numeral");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mites::fuzz::silence_news();
  if (size == 0) return 0;
  const int base = (data[0] & 1) != 0 ? 16 : 10;
  const bool as_text = (data[0] & 2) == 0;
  ++data;
  --size;
  if (as_text) {
    read_text(std::string(reinterpret_cast<const char*>(data), size), base);
  } else {
    write_value(data, size, base);
  }
  return 0;
}
