/*
 * Moves values between GMP and longnumber records for the long-number tests, checks a record's
 * cached fields and generates test operands. assign and assign_with_spare write a value into a
 * record through frombytes. state_of snapshots every buffer byte together with the cached fields.
 * cache_problem recounts len and topbit from the buffer to catch stale caches. make_operand builds
 * operands of a given bit length in a Shape, and make_division_pair draws lengths and a shape from
 * the same generator before building the divisor by kind, so a seed and a kind reproduce the same
 * pair.
 */
#include "longnum/support.h"

#include <sstream>

namespace mites::test {

void assign(longnumber& number, const Mpz& value) {
  Bytes bytes = bytes_of(value);
  // Zero gives no bytes, so one zero byte is passed to keep the length given to frombytes at least
  // one.
  if (bytes.empty()) bytes.push_back(0);
  number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::string cache_problem(const longnumber& number) {
  std::ostringstream problem;
  // Each broken rule appends its own clause ending in "; ", so one call reports every problem at
  // once.
  if (number.size < number.len) problem << "size " << number.size << " below len " << number.len << "; ";
  if (number.counted) {
    // The recount walks down from size past zero bytes, so a buffer {0x05, 0x00} with size 2
    // counts len 1.
    std::uint32_t fresh_len = number.size;
    while (fresh_len > 0 && number.buf[fresh_len - 1] == 0) --fresh_len;
    std::int32_t fresh_top = -1;
    if (fresh_len > 0) {
      // The search down from bit 7 stops because the byte at fresh_len - 1 is nonzero. For {0x00,
      // 0x05} it stops at b = 2, giving topbit 8 + 2 = 10, while a zero value keeps -1.
      int b = 7;
      while (((number.buf[fresh_len - 1] >> b) & 1) == 0) --b;
      fresh_top = static_cast<std::int32_t>(8 * (fresh_len - 1)) + b;
    }
    if (fresh_len != number.len) problem << "len " << number.len << " but counted " << fresh_len << "; ";
    if (fresh_top != number.topbit) problem << "topbit " << number.topbit << " but counted " << fresh_top << "; ";
  }
  return problem.str();
}

namespace {

Mpz power_of_two(unsigned exponent) {
  Mpz value;
  mpz_setbit(value.get(), exponent);
  return value;
}

// Only the bits below the top are random; the top bit is forced so the bit length is exactly bits,
// and bits 1 gives the value 1.
Mpz random_bits(std::mt19937_64& rng, unsigned bits) {
  Mpz value;
  for (unsigned i = 0; i + 1 < bits; ++i) {
    if (rng() & 1) mpz_setbit(value.get(), i);
  }
  if (bits > 0) mpz_setbit(value.get(), bits - 1);
  return value;
}

}  // namespace

Mpz make_operand(std::mt19937_64& rng, unsigned bits, Shape shape) {
  if (bits == 0) return Mpz();
  switch (shape) {
    case Shape::random:
      return random_bits(rng, bits);
    case Shape::power_of_two:
      return power_of_two(bits - 1);
    case Shape::all_ones: {
      Mpz value = power_of_two(bits);
      mpz_sub_ui(value.get(), value.get(), 1);
      return value;
    }
    case Shape::ones_bytes_random: {
      Mpz value = random_bits(rng, bits);
      // A byte is forced to 0xff when rng() % 3 draws 0, about one byte in three. In a partial top
      // byte only bits below bits are set, so the length stays bits.
      for (unsigned byte = 0; byte * 8 < bits; ++byte) {
        if (rng() % 3 != 0) continue;
        for (unsigned b = 0; b < 8 && byte * 8 + b < bits; ++b) mpz_setbit(value.get(), byte * 8 + b);
      }
      return value;
    }
    case Shape::word_edge: {
      // words rounds bits up to whole 32-bit words: bits 40 gives 2 words and one of 2^64 - 1,
      // 2^32 or 2^32 + 1, so the result need not have exactly bits bits.
      const unsigned words = (bits + 31) / 32;
      Mpz value = power_of_two(32 * words);
      switch (rng() % 3) {
        case 0: mpz_sub_ui(value.get(), value.get(), 1); break;
        case 1: mpz_set(value.get(), power_of_two(32 * (words - 1)).get()); break;
        default: mpz_set(value.get(), power_of_two(32 * (words - 1)).get()); mpz_add_ui(value.get(), value.get(), 1); break;
      }
      if (mpz_sgn(value.get()) == 0) mpz_set_ui(value.get(), 1);
      return value;
    }
    case Shape::sparse: {
      Mpz value = power_of_two(bits - 1);
      // The three added bits may fall on each other or on the top bit, leaving one to four set
      // bits.
      for (int i = 0; i < 3; ++i) mpz_setbit(value.get(), static_cast<mp_bitcnt_t>(rng() % bits));
      return value;
    }
  }
  return Mpz();
}

std::pair<Mpz, Mpz> make_division_pair(std::mt19937_64& rng, int kind) {
  // xbits lies in 1..4096 and ybits in 1..xbits; kinds 1, 2, 5, 7 and 8 ignore ybits, and kinds 2
  // and 6 rewrite x.
  const unsigned xbits = 1 + static_cast<unsigned>(rng() % 4096);
  const unsigned ybits = 1 + static_cast<unsigned>(rng() % xbits);
  auto shape = static_cast<Shape>(rng() % shape_count);
  Mpz x = make_operand(rng, xbits, shape);
  Mpz y;
  switch (kind) {
    case 0:  // both random
      y = make_operand(rng, ybits, Shape::random);
      break;
    case 1: {  // the divisor shares the dividend's leading bytes
      Bytes xb = bytes_of(x);
      const std::size_t ylen = 1 + rng() % xb.size();
      const std::size_t shared = 1 + rng() % ylen;
      Bytes yb = random_bytes(rng, ylen);
      // The top shared bytes of y, one to ylen of them, are copied from the top of x, so the
      // leading bytes agree.
      for (std::size_t i = 0; i < shared; ++i) yb[ylen - 1 - i] = xb[xb.size() - 1 - i];
      y = mpz_of_bytes(yb);
      break;
    }
    case 2: {  // the divisor's top byte is one above the dividend's
      Bytes xb = bytes_of(x);
      // Capping x's top byte at 254 lets the divisor's top byte be one more without wrapping to
      // zero.
      if (xb.back() == 255) xb.back() = 254;
      x = mpz_of_bytes(xb);
      const std::size_t ylen = 1 + rng() % xb.size();
      Bytes yb = random_bytes(rng, ylen);
      yb.back() = static_cast<std::uint8_t>(xb.back() + 1);
      y = mpz_of_bytes(yb);
      break;
    }
    case 3:
      y = make_operand(rng, ybits, Shape::power_of_two);
      break;
    case 4:
      y = make_operand(rng, ybits, Shape::all_ones);
      break;
    case 5:  // one byte or one word
      y = Mpz(rng() % 2 == 0 ? 1 + rng() % 255 : 1 + rng() % 0xffffffffu);
      break;
    case 6: {  // x a small multiple of y, plus a small rest or none
      y = make_operand(rng, ybits, shape);
      // x becomes y times 1..300, plus 0 or 1 half the time, so the quotient is small and the rest
      // is 0 or 1.
      mpz_mul_ui(x.get(), y.get(), 1 + rng() % 300);
      if (rng() % 2) mpz_add_ui(x.get(), x.get(), rng() % 2);
      break;
    }
    case 7:  // dividend below the divisor
      // y is x plus a positive value, so y > x and the quotient is zero.
      y = make_operand(rng, xbits, Shape::random);
      mpz_add(y.get(), y.get(), x.get());
      break;
    case 8:
      y = x;
      break;
    default:  // word edges on both sides
      y = make_operand(rng, ybits, Shape::word_edge);
      x = make_operand(rng, xbits, Shape::word_edge);
      break;
  }
  if (mpz_sgn(y.get()) == 0) mpz_set_ui(y.get(), 1);
  return {x, y};
}

}  // namespace mites::test

namespace mites::test {

RecordState state_of(const longnumber& number) {
  // All size bytes are copied, not only len, so records that differ above len or in size compare
  // unequal.
  return {Bytes(number.buf, number.buf + number.size), number.size, number.len, number.topbit, number.counted};
}

std::ostream& operator<<(std::ostream& out, const RecordState& state) {
  return out << "{size " << state.size << ", len " << state.len << ", topbit " << state.topbit
             << (state.counted ? ", counted" : ", not counted") << ", value "
             << mpz_of_bytes(state.bytes).str(16) << "}";
}

void assign_with_spare(longnumber& number, const Mpz& value, std::size_t spare) {
  Bytes bytes = bytes_of(value);
  // Zero bytes above the value make size exceed len by spare; zero with spare 3 becomes three zero
  // bytes.
  bytes.resize(bytes.size() + spare, 0);
  if (bytes.empty()) bytes.push_back(0);
  number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace mites::test
