// The long number: an unsigned integer of any size in an owned byte buffer,
// least significant byte first, with the significant-byte count and the index
// of the highest set bit cached behind a flag.
//
// Every operation works in place on the record it is called on. Failures and
// warnings are shown through the news hook and the operation then returns its
// failure value; nothing throws.
#pragma once

#include <cstdint>
#include <string>

namespace mites {

class longnumber {
 public:
  using byte = std::uint8_t;

  // The members are readable by everyone; change them only through the
  // operations below, which keep the cache rules.
  std::uint32_t size = 0;    // bytes allocated in buf
  std::uint32_t len = 0;     // significant bytes (valid while counted)
  std::int32_t topbit = -1;  // index of the highest set bit, -1 for zero (valid while counted)
  bool counted = false;      // len and topbit agree with the bytes
  byte* buf = nullptr;       // the value, least significant byte first

  // Allocates size bytes, all zero: the value zero, counted.
  explicit longnumber(std::uint32_t size = 8);
  ~longnumber();
  longnumber(const longnumber&) = delete;
  longnumber& operator=(const longnumber&) = delete;

  // ---- the record ----------------------------------------------------------

  // Recounts len and topbit when the cache is stale or force is set; returns
  // len after a count, 0 when nothing was counted.
  std::uint32_t countlen(bool force = false);
  std::int32_t highbit();
  // Highest set bit within bytes 0..n-1; -1 when there is none.
  std::int32_t highbitin(std::uint32_t n);
  std::int32_t lowbit();
  // Reads bit b; false for a value whose stored len is 0 (no recount).
  bool getbit(std::uint32_t b) const;
  void setbit(std::int32_t b, bool value);
  // 1, 0 or -1 as this is greater than, equal to or less than other.
  int compnum(longnumber& other);
  // Compares this from bit a downward with other from bit b downward; blow is
  // other's lowest set bit, or -1 to have it found. -2 on wrong use.
  int restcompare(std::int32_t a, longnumber& other, std::int32_t b, std::int32_t blow);
  int restcompare(longnumber& other, std::int32_t bit);
  bool resize(std::uint32_t newsize, bool warn);
  // An exact copy of source: the same size, bytes and cache.
  bool copynum(const longnumber& source);
  // Shrinks the buffer to one zero byte above the value.
  bool trimnum();
  bool clearnum();
  void swapnum(longnumber& other);

  // Small helpers of the record.
  void fillbytes(byte value);
  // Bytes 0..3 as an unsigned 32-bit integer (missing bytes read as zero).
  std::uint32_t lowword() const;
  // True when bits 0 and 1 of the value are both set.
  bool lowtwoset() const;
  // Positions below the smaller size at which both records hold the same byte.
  std::uint32_t equalbytes(const longnumber& other) const;
  void countboth(longnumber& other);

  // ---- conversions -----------------------------------------------------------

  // this := the n bytes, least significant first; the buffer takes exactly n bytes.
  bool frombytes(const byte* bytes, std::int32_t n);
  // out := the decimal numeral (digits only, most significant first).
  bool todecimal(std::string& out);

 private:
  // Scans the buffer for len and topbit (with the overflow warning).
  void recount();
  // resize() for a size computed in 64 bits; too large counts as a failed allocation.
  bool resize_checked(std::uint64_t newsize, bool warn);
  void set_zero_counted();
};

}  // namespace mites
