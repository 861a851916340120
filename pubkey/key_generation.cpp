#include "pubkey/key_generation.h"

#include "common/random.h"
#include "common/wipe.h"
#include "longnum/numtheory.h"

namespace mites {

namespace {

void set_bit(SecretBytes& bytes, std::uint32_t bit) {
  bytes[bit / 8] = static_cast<std::uint8_t>(bytes[bit / 8] | (1u << (bit % 8)));
}

// A candidate of exactly bits bits: random, the two top bits and the lowest set.
bool draw_candidate(longnumber& candidate, std::uint32_t bits) {
  const std::uint32_t bytes = (bits + 7) / 8;
  SecretBytes draw(bytes);
  if (!os_random_bytes(draw.data(), draw.size())) return false;
  const std::uint32_t top_bits = bits - 8 * (bytes - 1);
  draw[bytes - 1] = static_cast<std::uint8_t>(draw[bytes - 1] & ((1u << top_bits) - 1));
  set_bit(draw, bits - 1);
  set_bit(draw, bits - 2);
  set_bit(draw, 0);
  candidate.frombytes(draw.data(), static_cast<std::int32_t>(bytes));
  // Room above the value for the arithmetic that works in place.
  candidate.resize(bytes + 1, false);
  candidate.countlen(true);
  return true;
}

bool is_one(longnumber& x) {
  longnumber one;
  one.setint(1);
  return x.compnum(one) == 0;
}

// Whether e has an inverse modulo p - 1.
bool coprime_to_predecessor(longnumber& p, longnumber& e) {
  longnumber predecessor, divisor;
  predecessor.copynum(p);
  predecessor.decnum();
  predecessor.countlen(true);
  gcdnum(e, predecessor, divisor);
  divisor.countlen(true);
  return is_one(divisor);
}

}  // namespace

bool valid_key_bits(std::uint32_t bits) {
  return bits % 2 == 0 && bits >= smallest_key_bits && bits <= largest_key_bits;
}

bool random_prime(longnumber& p, std::uint32_t bits, longnumber& e) {
  if (bits < 8) return false;
  longnumber candidate;
  for (;;) {
    if (!draw_candidate(candidate, bits)) return false;
    if (coprime_to_predecessor(candidate, e) && isprime(candidate, prime_test_rounds)) break;
  }
  return p.copynum(candidate);
}

std::optional<keyset> make_keyset(const std::string& id, const std::string& name, std::uint32_t bits) {
  if (!valid_key_bits(bits)) return std::nullopt;
  longnumber e, p, q;
  e.setint(public_exponent);
  if (!random_prime(p, bits / 2, e)) return std::nullopt;
  do {
    if (!random_prime(q, bits / 2, e)) return std::nullopt;
  } while (q.compnum(p) == 0);

  // d := e^-1 modulo (p - 1)(q - 1); e is coprime to both factors.
  longnumber phi, q_less_one, d;
  phi.copynum(p);
  phi.decnum();
  q_less_one.copynum(q);
  q_less_one.decnum();
  phi.squeezemul(q_less_one);
  phi.countlen(true);
  invmod(e, d, phi);
  keyset key(id, name, 0, e, p, q, d);
  if (key.state != key_state::tested_by_primes) return std::nullopt;
  return key;
}

}  // namespace mites
