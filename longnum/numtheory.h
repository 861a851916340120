// Number theory of the long numbers: modular sum, difference, product, square
// and power; greatest common divisor, the extended Euclid and inverses; the
// residue record of two primes; primality; the integer square root; random
// values from the C library's generator and the stirring of a value through
// the byte mixers.
//
// Conventions (each operation says where it differs):
// - Every operation works in place on its first operand; values are
//   unsigned, and a reduction modulo m yields a value in [0, m).
// - Operands may be the same record unless an operation says they MUST be
//   distinct; the modulus keeps its value (its cache may be refreshed).
// - A zero modulus is refused by the divisions underneath, with their
//   messages ("Division by 0 in lonumodulo_qqq", "div by 0 rejected"); the
//   operation then goes on with what they leave (a reduction by zero gives 0).
// - Results land in records sized as the operation's steps leave them
//   (longnum/sizes.h), counted unless said otherwise.
// - Messages go through the news hook. The limb layer keeps its work in
//   standard containers, which throw std::bad_alloc when memory runs out;
//   nothing else throws.
#pragma once

#include <atomic>
#include <cstdint>

#include "longnum/longnumber.h"

namespace mites {

// ---- modular arithmetic --------------------------------------------------------

// a := (a + b) mod m, and b := b mod m (the caller's b is left reduced).
// ordered is 1 in every call. 0 done; 1 a carry was lost (the sum is still
// reduced); -1 a could not grow (a reduced, the sum not added).
// a and b MUST be distinct from m.
int addmod(longnumber& a, longnumber& b, longnumber& m, int ordered);
// a := (a - b) mod m; b keeps its value. Always true. a MUST be distinct from m.
bool submod(longnumber& a, longnumber& b, longnumber& m);
// a := (a * b) mod m, and b := b mod m (the caller's b is left reduced).
// Returns topbit(b) + 1 for the reduced b; 0 when a factor is zero mod m
// (a := 0) or b is one mod m. b may be a (a square); a and b MUST be
// distinct from m.
int mulmod(longnumber& a, longnumber& b, longnumber& m);
// The same product with the gap-shifting addend of mulnumgap.
int mulmodgap(longnumber& a, longnumber& b, longnumber& m);
// a := a^2 mod m; returns the step count of the first reduction of a.
// a MUST be distinct from m.
int quadmodul(longnumber& a, longnumber& m);
// a := a^e mod m, the exponent taken modulo m - 1 once e + 1 >= m (exact for
// a prime m and a base it does not divide); e and m keep their values. False
// when e is zero (a := 1) or a is divisible by m (a := 0, also for a zero m
// after the division's message), true otherwise. a MUST be distinct from e
// and m.
bool powmod(longnumber& a, longnumber& e, longnumber& m);
// out := in^e mod m, then resized to size bytes.
bool powmodto(longnumber& out, longnumber& in, longnumber& e, longnumber& m, std::uint32_t size);
// out := in resized to size bytes, then out := out^e mod m.
bool powmodfit(longnumber& in, longnumber& out, longnumber& e, longnumber& m, std::uint32_t size);
// out := a square root of a modulo p, for p = 3 (mod 4): with smaller 0 the
// root above p / 2, otherwise the one at or below. True when out^2 mod p
// equals a itself; false (out unchanged) for any other p.
bool sqrtmod(longnumber& a, longnumber& p, longnumber& out, int smaller);

// ---- Euclid --------------------------------------------------------------------

// g := gcd(a, b). 1; 0 when a or b is zero (g := a copy of the other).
// g MUST be distinct from a and b.
int gcdnum(longnumber& a, longnumber& b, longnumber& g);
// g := gcd(a, b) and the coefficients x, y with a x + b y = g (mod a b), as
// Euclid's passes leave them: x and y lie in [0, a b), except when b divides
// a, where no pass runs and they are the start values x = 0, y = 1 (so for
// a = b = 1, y = 1 is not below a b). 1; 0 when a or b is zero: g := the
// other, and x, y := 0, 1 (a zero) or 1, 0 (b zero). g, x and y MUST be
// distinct from each other and from a and b.
int bezout(longnumber& a, longnumber& b, longnumber& g, longnumber& x, longnumber& y);
// out := X in [0, m) with a X = gcd(a, m) (mod m). 1; 0 when a is zero
// (out := 0) or m is zero (out := 1). out MUST be distinct from a and m.
int invmod(longnumber& a, longnumber& out, longnumber& m);
// out := x with a x = 1 (mod m) (bezout's coefficient of a, in [0, a m)).
// False, with a message, when a and m are not coprime or an operand is zero;
// out then holds bezout's coefficient all the same. out MUST be distinct
// from a and m.
bool get_mod_inv(longnumber& a, longnumber& out, longnumber& m);

// ---- residues of two primes -------------------------------------------------------

// A value as its residues modulo two primes p < q, with what recombining needs.
struct crtkey {
  longnumber xp;    // the value mod p
  longnumber xq;    // the value mod q
  longnumber n;     // p * q
  longnumber p;     // the smaller prime
  longnumber q;     // the larger prime (the second given, when they are equal)
  longnumber qinv;  // q^-1 mod p
  longnumber phi;   // (p - 1) * (q - 1)
};

// Fills every field of key for the value v and the primes p1, p2 (v, p1 and
// p2 keep their values). When q qinv mod p is not 1 (p, q not coprime) it
// shows "error in determining modular inverse" and fills the key all the same.
void crtsetup(crtkey& key, longnumber& v, longnumber& p1, longnumber& p2);
// xp := xp^(e mod n mod (p - 1)) mod p, xq likewise with q. True.
bool crtpow(crtkey& key, longnumber& e);
// out := the value below n with residues xp and xq. True.
bool crtjoin(crtkey& key, longnumber& out);
// v := v^e mod p1 p2 through the residues (e, p1, p2 keep their values). 1.
// v MUST be distinct from e, p1 and p2.
int crtpowmod(longnumber& v, longnumber& e, longnumber& p1, longnumber& p2);
// The residues of v mod n. True.
bool crtsplit(crtkey& key, longnumber& v);
// Residue-wise addmod, submod and mulmod with other's residues (which the
// reductions of addmod and mulmod leave reduced). True.
bool crtadd(crtkey& key, crtkey& other);
bool crtsub(crtkey& key, crtkey& other);
bool crtmul(crtkey& key, crtkey& other);

// ---- primes and roots ------------------------------------------------------------

// x mod divisor (0 < divisor); x counted.
std::uint32_t smallrem(const longnumber& x, std::uint32_t divisor);
// True when no prime below bound divides x; below 1000, true when x is prime.
bool trialdiv(longnumber& x, int bound);
// One Miller-Rabin test of x with a random base (makerand). True: x passed.
bool isp(longnumber& x);
// trialdiv(x, 200), then up to tests rounds of isp; true when x passed all.
bool isprime(longnumber& x, int tests);

enum class PrimeVerdict { probable_prime, composite, stopped, no_random };
// The test of isprime with the bases drawn from the operating system's
// generator (os_random_bytes) instead of makerand: neither rand() nor the
// weak-random warning is touched, so several threads may test numbers of
// their own at once (the news hook is still called on a failed allocation,
// from the thread that failed). Before each round it looks at stop (when
// given) and gives up with stopped once it is set; no_random when the system
// gives no random bytes.
PrimeVerdict isprime_os(longnumber& x, int tests, const std::atomic<bool>* stop = nullptr);
// x := floor(sqrt(x)), in a buffer of len + 1 bytes, counted; true when x
// was a perfect square (zero included).
bool trueroot(longnumber& x);
// Checks trueroot on (876543210^32)^2 and shows the outcome.
void trueroottest();

// ---- random values and stirring ---------------------------------------------------

// The program-wide flag of makerand's weak-random warning: set at start-up,
// cleared by the first byte drawn, so that the warning is shown once a run.
void set_weak_random_warning(bool pending);
bool weak_random_warning_pending();

// x := n bytes from the C library's rand() (seeded once from the operating
// system before the first draw), never zero; x := 1 for n <= 0.
void makerand(longnumber& x, int n);
// Chained byte additions over the buffer's first size - 1 bytes (forward, and
// with mode 2 backward too). False when x is empty.
bool chainnum(longnumber& x, std::uint8_t a, std::uint8_t b, std::uint8_t mode);
// count iterations of mixer A (B) over the buffer's first size - 1 bytes.
// False, x unchanged, when len < 2.
bool mixnuma(longnumber& x, int count);
bool mixnumb(longnumber& x, int count);
// x stirred count times by chain and mixers; its significant length never
// drops. warn 1 warns about values of at most 24 bytes. False when len < 2.
bool stirrand(longnumber& x, int count, int warn);
// x stirred in two lanes, the lanes combined by XOR.
bool stirrand2(longnumber& x, int count, int warn);
// x := size bytes from the middle of a stirred pool of x and other (other
// may be null), the pool at least minsize bytes long.
bool poolrand(longnumber& x, int count, longnumber* other, int size, int minsize, int warn);

// ---- the same on the byte-estimate operations -------------------------------------

// a := (a + b) mod m, b := b mod m; 0, or -1 when a could not grow (a and b
// reduced). a and b MUST be distinct from m.
int sqaddmod(longnumber& a, longnumber& b, longnumber& m);
// a := (a - b) mod m; b keeps its value. False after "ERROR c" or "ERROR d"
// (a partly formed). a MUST be distinct from m.
bool sqsubmod(longnumber& a, longnumber& b, longnumber& m);
// a := a^2 mod m; the sum of the two reductions' results, -1 on failure.
int sqquadmodul(longnumber& a, longnumber& m);
// As powmod.
bool sqpowmod(longnumber& a, longnumber& e, longnumber& m);
// As bezout, with the same values; g, x and y sized as the record steps leave them.
int sqbezout(longnumber& a, longnumber& b, longnumber& g, longnumber& x, longnumber& y);

}  // namespace mites
