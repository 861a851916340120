// GMP as the oracle of the long-number tests and fuzz targets: an mpz_t that
// cleans up after itself, and the moves between it and bytes or records.
// Header-only, so that the fuzz targets need no test library.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "longnum/longnumber.h"

namespace mites::gmp_oracle {

class Mpz {
 public:
  Mpz() { mpz_init(value_); }
  explicit Mpz(unsigned long v) { mpz_init_set_ui(value_, v); }
  explicit Mpz(const char* decimal) { mpz_init_set_str(value_, decimal, 10); }
  Mpz(const Mpz& other) { mpz_init_set(value_, other.value_); }
  Mpz& operator=(const Mpz& other) {
    mpz_set(value_, other.value_);
    return *this;
  }
  ~Mpz() { mpz_clear(value_); }
  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }
  bool operator==(const Mpz& other) const { return mpz_cmp(value_, other.value_) == 0; }
  bool is_zero() const { return mpz_sgn(value_) == 0; }
  // The numeral in the base, lower case, "0" for zero.
  std::string str(int base = 10) const {
    std::vector<char> digits(mpz_sizeinbase(value_, base) + 2);
    mpz_get_str(digits.data(), base, value_);
    return digits.data();
  }
  // The fuzz targets' name for str.
  std::string text(int base) const { return str(base); }

 private:
  mpz_t value_;
};

// The value of count bytes, least significant first.
inline Mpz mpz_of(const std::uint8_t* bytes, std::size_t count) {
  Mpz value;
  if (count > 0) mpz_import(value.get(), count, -1, 1, 0, 0, bytes);
  return value;
}

// The value held in all size bytes of the record (whatever its cache says).
inline Mpz mpz_of(const longnumber& number) { return mpz_of(number.buf, number.size); }

// The value's bytes, least significant first, without zero bytes on top.
inline std::vector<std::uint8_t> bytes_of(const Mpz& value) {
  std::vector<std::uint8_t> bytes((mpz_sizeinbase(value.get(), 2) + 7) / 8 + 1);
  std::size_t count = 0;
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, value.get());
  bytes.resize(count);
  return bytes;
}

}  // namespace mites::gmp_oracle
