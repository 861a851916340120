// The long number: an unsigned integer of any size in an owned byte buffer,
// least significant byte first, with the significant-byte count and the index
// of the highest set bit cached behind a flag.
//
// Conventions of every operation below (each one says where it differs):
// - The operation works in place on the record it is called on ("this");
//   the other records are its operands, or outputs where it says so.
// - Cache: an operation leaves this either counted (len and topbit agree with
//   the bytes) or with counted cleared; a cleared cache is recounted by the
//   next operation that needs it. The cache of an operand may be refreshed,
//   never its value.
// - Size: buffers only grow, except where an operation says it gives the
//   buffer an exact size. The bytes at and above len are always zero.
// - Aliasing: an operand may be this record unless the operation says it
//   MUST be distinct.
// - Failure: the operation shows its message through the news hook and
//   returns its failure value (false, 0, -1 or -2 as stated); what the records
//   hold then is stated at each operation. A record that could not grow keeps
//   its old buffer, size and value.
// - The record's own buffer comes from malloc, whose failure is such a
//   failure; the conversions and the limb layer work in standard containers,
//   which throw std::bad_alloc when memory runs out. Nothing else throws.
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

  // Allocates size bytes, all zero: the value zero, counted. On allocation
  // failure shows "Error creating\n longnumber" (caption "Message:"); the
  // record then has no buffer, size 0, and holds zero, counted.
  explicit longnumber(std::uint32_t size = 8);
  // Wipes and frees the buffer; size becomes 0.
  ~longnumber();
  longnumber(const longnumber&) = delete;
  longnumber& operator=(const longnumber&) = delete;

  // ---- the record ----------------------------------------------------------

  // Recounts len and topbit when counted is clear or force is set; counted
  // afterwards. Returns len after a count, 0 when nothing was counted.
  std::uint32_t countlen(bool force = false);
  // topbit after an unforced count: -1 for zero.
  std::int32_t highbit();
  // Highest set bit within bytes 0..n-1; -1 when there is none, and -1 with a
  // message when n > size. Changes nothing.
  std::int32_t highbitin(std::uint32_t n);
  // Lowest set bit (after an unforced count); -1 for zero.
  std::int32_t lowbit();
  // Reads bit b; false for a value whose stored len is 0 (no recount), and
  // false with a message when b lies beyond the buffer.
  bool getbit(std::uint32_t b) const;
  // Sets or clears bit b. A bit at or above topbit clears counted; one below
  // keeps the cache. A negative b or one beyond the buffer: a message, no change.
  void setbit(std::int32_t b, bool value);
  // 1, 0 or -1 as this is greater than, equal to or less than other (both
  // recounted unforced).
  int compnum(longnumber& other);
  // Compares this from bit a downward with other from bit b downward; blow is
  // other's lowest set bit, or -1 to have it found. 1, 0, -1; -2 with a
  // message on wrong use. Values unchanged.
  int restcompare(std::int32_t a, longnumber& other, std::int32_t b, std::int32_t blow);
  int restcompare(longnumber& other, std::int32_t bit);
  // The buffer takes exactly newsize bytes: growth is zero-filled, shrinking
  // cuts the high bytes (with a warning when warn is set and the value is
  // cut). Counted afterwards. False, record unchanged, for newsize 0 or a
  // failed allocation (each with its message).
  bool resize(std::uint32_t newsize, bool warn);
  // An exact copy of source: the same size, bytes and cache (a stale cache
  // stays stale). True at once when source is this. False, this unchanged,
  // when the buffer cannot take source's size.
  bool copynum(const longnumber& source);
  // Forced count, then the buffer takes exactly len + 1 bytes. False when it
  // cannot (the value is unchanged, counted).
  bool trimnum();
  // The value zero, counted; size unchanged. Always true.
  bool clearnum();
  // Exchanges every member with other's.
  void swapnum(longnumber& other);

  // Small helpers of the record.
  // Every byte of the buffer := value; counted cleared.
  void fillbytes(byte value);
  // Bytes 0..3 as an unsigned 32-bit integer (missing bytes read as zero).
  std::uint32_t lowword() const;
  // True when bits 0 and 1 of the value are both set.
  bool lowtwoset() const;
  // Positions below the smaller size at which both records hold the same byte.
  std::uint32_t equalbytes(const longnumber& other) const;
  // Unforced counts of this and other.
  void countboth(longnumber& other);

  // ---- addition, subtraction and shifts ---------------------------------------

  // this := value: every byte zeroed, the buffer grown to 6 bytes when it has
  // 5 or fewer; counted. False, this zero, when it cannot grow.
  bool setint(std::uint32_t value);
  // this := this + other, byte by byte; counted cleared. Grows by 2 bytes when
  // len = size, to len(other) + 2 when other is that long. 0 done; -1 with a
  // message when the buffer could not grow (this unchanged).
  int addnum(longnumber& other);
  // this := this - other by 32-bit words; counted cleared (a result of zero
  // is counted). Both buffers may grow to their word headroom (other's value
  // stays). False, this unchanged, when this < other ("wrong call on
  // subtrnum") or a buffer cannot grow.
  bool subtrnum(longnumber& other);
  // The same, leaving alone the words wholly below byte hint/8, where other
  // MUST be zero; true and nothing subtracted when that byte lies above
  // other's top word.
  bool subtrnum(longnumber& other, std::int32_t hint);
  // Takes one borrow from count 32-bit words of this from byte offset start
  // upward. False with a message when all count words are zero (each then
  // FFFFFFFF). The caller clears counted.
  bool punchcarry(std::uint32_t start, std::uint32_t count);
  // Adds c into bytes[i] and carries upward, never past bytes[end - 1]. False
  // with a message when the carry runs off; the bytes below keep their sums.
  static bool sqeeze(std::uint32_t c, byte* bytes, std::uint32_t i, std::uint32_t end);
  // this := this + 256^p within the present buffer; counted cleared. False
  // for an empty buffer, or with sqeeze's message when the carry runs off.
  bool incnum(std::uint32_t p = 0);
  // this := this - 256^p; counted cleared when the top byte changed. False,
  // nothing changed, when this is zero or p is at or above len.
  bool decnum(std::uint32_t p = 0);
  // this := this - other, byte by byte; counted cleared. False, this
  // unchanged, when this < other (no message).
  bool bytesubtr(longnumber& other);
  // One conditional subtraction: brings a value below 2m below m; counted.
  // False, this unchanged, when this < m.
  bool cheapmod(longnumber& m);
  // out := this shifted right by highbit(divisor) + 1 bits (0 when the top
  // bits are equal); returns the top-bit difference. -1 with a message and
  // out := 0 when the divisor's top bit lies above this one's or it is zero.
  // out MUST be distinct from this and divisor.
  int overnum(longnumber& divisor, longnumber& out);
  // this := 2 this, this := this / 2: the buffer grown to its word headroom,
  // the cache updated in place (counted).
  void doublenum();
  void halfnum();
  // n > 0 multiplies by 256^n (the buffer grown to len + n + 2 when needed),
  // n < 0 divides by 256^-n; counted. False, nothing changed, for n = 0.
  bool shiftbytes(std::int32_t n);
  // this := this * 2^n (n < 0: divides by 2^-n), this := this / 2^n (n < 0:
  // multiplies); the buffer grown as the word-wise steps need; counted.
  void shiftleft(std::int32_t n);
  void shiftright(std::int32_t n);
  // this := this * 2^n bit by bit; the buffer takes exactly len + n/8 + 1
  // bytes; counted. False when it cannot.
  bool bitshiftup(std::uint32_t n);
  // this := this / 2^n bit by bit; size unchanged; counted cleared.
  void bitshiftdown(std::uint32_t n);
  // this := this + other * 256^size (other's whole buffer placed above this
  // one's; other may be this); the buffer grows by other's size; counted.
  // False, this unchanged, when it cannot.
  bool appendnum(const longnumber& other);

  // ---- multiplication, division and remainder ---------------------------------
  // The dividend (or the first factor) is this; it receives the quotient,
  // remainder or product. A division hands its remainder to rest, which MUST
  // be distinct from this and from the divisor; the divisor (modulus,
  // multiplier) keeps its value. A zero divisor is refused with a message.

  // this := this + b by 32-bit words, counted cleared; with ordered 1 the
  // larger operand is the accumulator (this takes its copy's size). The
  // buffer grows to len + 4 when tighter. 0 done; 1 with a message when the
  // carry ran off the buffer (this holds the sum modulo 256^size); -1 with a
  // message when the buffer could not grow (this unchanged).
  int wordaddnum(longnumber& b, int ordered);
  // this := this * b (b may be this). Returns topbit(b) + 1; 0 when a factor
  // is zero (this := zero, counted, size kept) or b is one (this unchanged).
  // The buffer is left as the shift-and-add leaves it (sizes.h), counted
  // cleared. When it cannot grow: this unchanged, result as above.
  int mulnum(longnumber& b);
  // The same product and result by shifted addends; the size is that of the
  // accumulator, counted as the copy leaves it.
  int mulnumgap(longnumber& b);
  // this := this * b, byte by byte (b may be this); the buffer grown to
  // len + len(b) when smaller; counted cleared. 0 done; -1 with "ERROR" when
  // it could not grow (this unchanged).
  int squeezemul(longnumber& b);

  // Bit family (the bit-wise long division). divnum_qqq: this := the quotient,
  // rest := the remainder, both counted, sized as the division leaves them
  // (sizes.h). Returns the number of subtraction steps (the one bits of the
  // quotient); 0 in the short cases (this = y, this < y, y = 1). A zero y:
  // rest := 0, this unchanged, -1. -1 also when a record cannot take its
  // size (the remainder is written first).
  int divnum_qqq(longnumber& y, longnumber& rest);
  // this := this mod m, counted, sized as the division leaves it; returns as
  // divnum_qqq. A zero m: this := 0, -1.
  int lonumodulo_qqq(longnumber& m);
  // By repeated under-estimates. 1 done; 0 with a message for a zero y or a
  // rest that cannot grow to this's size (this and rest unchanged).
  int divnum_qq(longnumber& y, longnumber& rest);

  // Byte-estimate family: quotient digits estimated from leading bytes or
  // bits. A zero divisor: a message, operands unchanged, -1. rest that cannot
  // grow to this's size: "memerror", -1.
  // sqdivrest: the number of estimate passes; 0 when this = y; 1 when this < y.
  int sqdivrest(longnumber& y, longnumber& rest);
  // sqdivnum: the passes; 1 when this = y or this < y.
  int sqdivnum(longnumber& y, longnumber& rest);
  // this := this mod m. 1 done; 0 when this < m (unchanged).
  int sqmodulo(longnumber& m);
  // this := this mod m. 1 done; 0 when this < m (unchanged) or after
  // "Should never see this messg from lonumodulo!"; -1 after "Alarm!! number
  // not changed anymore!!!" (this partly reduced).
  int lonumodulo(longnumber& m);
  // The passes (plus one when the last remainder is zero); 0 when this <= y.
  int estdivnum(longnumber& y, longnumber& rest);
  // out := the leading 16 (31) bits; returns e with this about out * 2^e.
  std::int32_t lead16(std::uint32_t& out);
  std::int32_t lead31(std::uint32_t& out);

  // ---- conversions -----------------------------------------------------------
  // Texts are UTF-8; where a byte of the value is one character, it is one
  // code point 0..255.

  // this := the n bytes, least significant first; the buffer takes exactly n
  // bytes; counted. bytes may lie inside this buffer. False, this unchanged,
  // for n <= 0 (with resize's length-0 warning for 0) or a failed allocation.
  bool frombytes(const byte* bytes, std::int32_t n);
  // out := the decimal numeral (digits only, most significant first, "0" for
  // zero); this trimmed to len + 1 bytes. False, out unchanged, with a
  // message when the text would pass 32767 characters.
  bool todecimal(std::string& out);
  // this := one byte per character, the first character least significant;
  // the buffer takes exactly one byte per character; counted. False: an
  // empty text (this := zero), a character above 255 (with a message, this
  // unchanged), or a failed allocation.
  bool fromstring(const std::string& text);
  // out := the bytes from byte 0 up to the first zero byte, one character
  // each; this trimmed; shown through the news hook when show is set. True.
  bool tostring(std::string& out, bool show);
  // this := the value of the numeral, read from its last character; the
  // buffer sized as the digit-by-digit sums leave it (sizes.h); counted.
  // False, this unchanged, for an empty text ("empty string"). At a character
  // that is no digit: a message with its position, then this := the digits
  // to its right and true, or zero and false when it is the last character.
  bool fromdecimal(const std::string& text);
  bool fromhex(const std::string& text);
  // out := the binary numeral, a blank after every bit whose index is a
  // multiple of 8. False, out unchanged, past 32767 characters.
  bool tobinary(std::string& out);
  // out := the hexadecimal numeral, lower case; this trimmed. False, out
  // unchanged, past 32767 characters.
  bool tohex(std::string& out);
  // Reverses the order of the characters.
  static void revstring(std::string& text);
  // this := floor(x) for x >= 0 (an estimate above 2^53); counted. False,
  // this unchanged, for x < 0 or a failed allocation.
  bool fromreal(long double x);
  // out := the value; this trimmed. False, out unchanged, for zero or more
  // than 128 significant bytes.
  bool toreal(long double& out);
  // The value as a double, shown "longnumber converted"; this trimmed.
  double todouble();
  // The long-number file: the value's bytes, least significant first, and
  // one zero byte. readlonufil: this := the file's bytes, trimmed; false with
  // a message when it cannot be opened (this unchanged) or read (the bytes
  // then mean nothing). writelonufil: this trimmed whether or not the file
  // opens; false with a message when it cannot be opened or written.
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
  // The bit part of shiftleft (up) and shiftright: k = 0 changes nothing; else
  // the value's words move k (1..7) places, counted afterwards. Nothing moves
  // when the buffer cannot grow for the word-wise work.
  void shift_word_bits(unsigned k, bool up);
  // Adds the carry into the bytes from position start upward; 1 when it falls off the buffer.
  int carry_into(std::uint32_t start, unsigned carry);
  // fromdecimal and fromhex: the numeral's digits read from the last character to the first.
  bool fromnumeral(const std::string& text, unsigned base);
};

}  // namespace mites
