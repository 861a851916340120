// GMP as the oracle of the long-number fuzz targets.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "longnum/longnumber.h"

namespace mites::fuzz {

// An mpz_t that cleans up after itself.
class Mpz {
 public:
  Mpz() { mpz_init(value_); }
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
  std::string text(int base) const {
    std::vector<char> digits(mpz_sizeinbase(value_, base) + 2);
    mpz_get_str(digits.data(), base, value_);
    return digits.data();
  }

 private:
  mpz_t value_;
};

// The value of bytes, least significant first.
inline Mpz mpz_of(const std::uint8_t* bytes, std::size_t count) {
  Mpz value;
  if (count > 0) mpz_import(value.get(), count, -1, 1, 0, 0, bytes);
  return value;
}

// The value held in all size bytes of the record.
inline Mpz mpz_of(const longnumber& x) { return mpz_of(x.buf, x.size); }

// The value's bytes, least significant first, without zero bytes on top.
inline std::vector<std::uint8_t> bytes_of(const Mpz& value) {
  std::vector<std::uint8_t> bytes((mpz_sizeinbase(value.get(), 2) + 7) / 8);
  std::size_t count = 0;
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, value.get());
  bytes.resize(count);
  return bytes;
}

}  // namespace mites::fuzz
