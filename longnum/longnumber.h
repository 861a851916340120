// The long number: an unsigned integer of any size in an owned byte buffer,
// least significant byte first, with the significant-byte count and the index
// of the highest set bit cached behind a flag.
//
// Every operation works in place on the record it is called on. Failures and
// warnings are shown through the news hook and the operation then returns its
// failure value. The record's own buffer is grown with malloc, whose failure
// is such a failure; the conversions and the word kernels work in standard
// containers, which throw std::bad_alloc when memory runs out.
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

  // ---- addition, subtraction and shifts ---------------------------------------

  bool setint(std::uint32_t value);
  // this := this + other, byte by byte; 0 done, -1 when the buffer could not grow.
  int addnum(longnumber& other);
  // this := this - other; refused (false, no change) when this < other.
  bool subtrnum(longnumber& other);
  // The same, leaving alone the words wholly below byte hint/8, where other is zero.
  bool subtrnum(longnumber& other, std::int32_t hint);
  // Takes one borrow from count 32-bit words of this from byte offset start upward.
  bool punchcarry(std::uint32_t start, std::uint32_t count);
  // Adds c into bytes[i] and carries upward, never past bytes[end - 1].
  static bool sqeeze(std::uint32_t c, byte* bytes, std::uint32_t i, std::uint32_t end);
  // this := this + 256^p within the present buffer.
  bool incnum(std::uint32_t p = 0);
  // this := this - 256^p when that is not negative.
  bool decnum(std::uint32_t p = 0);
  bool bytesubtr(longnumber& other);
  // One conditional subtraction: brings a value below 2m below m.
  bool cheapmod(longnumber& m);
  // out := this shifted right by highbit(divisor) + 1; returns the top-bit difference.
  int overnum(longnumber& divisor, longnumber& out);
  void doublenum();
  void halfnum();
  // n > 0 multiplies by 256^n, n < 0 divides by 256^-n; false for n = 0.
  bool shiftbytes(std::int32_t n);
  void shiftleft(std::int32_t n);
  void shiftright(std::int32_t n);
  bool bitshiftup(std::uint32_t n);
  void bitshiftdown(std::uint32_t n);
  // this := this + other * 256^size (other's whole buffer placed above this one's).
  bool appendnum(const longnumber& other);

  // ---- multiplication, division and remainder ---------------------------------
  // The dividend (or the first factor) is this; it receives the quotient,
  // remainder or product. A division hands its remainder to rest.

  // this := this + b by 32-bit words; with ordered 1 the longer operand is the
  // accumulator. 0 done, 1 carry lost at the end of the buffer, -1 growth failed.
  int wordaddnum(longnumber& b, int ordered);
  // this := this * b (b may be this). Returns topbit(b) + 1; 0 when a factor is
  // zero or b is one.
  int mulnum(longnumber& b);
  int mulnumgap(longnumber& b);
  // this := this * b, byte by byte. 0 done, -1 growth failed.
  int squeezemul(longnumber& b);

  // Bit family. Returns the number of subtraction steps (the one bits of the
  // quotient); 0 in the short cases; -1 on error.
  int divnum_qqq(longnumber& y, longnumber& rest);
  int lonumodulo_qqq(longnumber& m);
  // By repeated under-estimates. 1 done, 0 failure.
  int divnum_qq(longnumber& y, longnumber& rest);

  // Byte-estimate family: quotient digits estimated from leading bytes or bits.
  // sqdivrest and sqdivnum return the number of estimate passes (see each).
  int sqdivrest(longnumber& y, longnumber& rest);
  int sqdivnum(longnumber& y, longnumber& rest);
  int sqmodulo(longnumber& m);
  int lonumodulo(longnumber& m);
  int estdivnum(longnumber& y, longnumber& rest);
  // out := the leading 16 (31) bits; returns e with this about out * 2^e.
  std::int32_t lead16(std::uint32_t& out);
  std::int32_t lead31(std::uint32_t& out);

  // ---- conversions -----------------------------------------------------------

  // this := the n bytes, least significant first; the buffer takes exactly n bytes.
  bool frombytes(const byte* bytes, std::int32_t n);
  // out := the decimal numeral (digits only, most significant first).
  bool todecimal(std::string& out);
  // Texts are UTF-8; one byte of the value per character (code point), the
  // first character least significant.
  bool fromstring(const std::string& text);
  // out := the bytes from byte 0 up to the first zero byte, one character each;
  // shown through the news hook when show is set.
  bool tostring(std::string& out, bool show);
  bool fromdecimal(const std::string& text);
  bool fromhex(const std::string& text);
  // out := the binary numeral, a blank after every bit whose index is a multiple of 8.
  bool tobinary(std::string& out);
  // out := the hexadecimal numeral, lower case.
  bool tohex(std::string& out);
  // Reverses the order of the characters.
  static void revstring(std::string& text);
  // this := floor(x) for x >= 0 (an estimate above 2^53).
  bool fromreal(long double x);
  bool toreal(long double& out);
  double todouble();
  // The long-number file: the value's bytes, least significant first, and one zero byte.
  bool readlonufil(const std::string& name);
  bool writelonufil(const std::string& name);

 private:
  // Scans the buffer for len and topbit (with the overflow warning).
  void recount();
  // resize() for a size computed in 64 bits; too large counts as a failed allocation.
  bool resize_checked(std::uint64_t newsize, bool warn);
  void set_zero_counted();
  // Grows the buffer for word-wise work (the word holding the top byte and one byte above).
  bool word_headroom_grow();
  bool subtract(longnumber& other, bool hinted, std::int32_t hint);
  // Shifts bits within bytes 0..count-1 of the buffer by 1..7 places.
  void shift_bits_up(std::uint32_t count, unsigned k);
  void shift_bits_down(std::uint32_t count, unsigned k);
  // Adds the carry into the bytes from position start upward; 1 when it falls off the buffer.
  int carry_into(std::uint32_t start, unsigned carry);
  // The quotient digit of one estimate pass of the byte-estimate family, added
  // into each accumulator at its byte position; wt is lowered for a two-byte estimate.
  struct Estimate {
    std::uint32_t digit;
    std::int64_t position;
    std::int64_t wt;
  };
  static Estimate estimate_digit(const longnumber& w, const longnumber& y);
  // fromdecimal and fromhex: the numeral's digits read from the last character to the first.
  bool fromnumeral(const std::string& text, unsigned base);
};

}  // namespace mites
