/*
 * Checks keyset, an RSA key record whose state says how far it has been verified. The default is
 * 0, as is a key whose private exponent or modulus fails the check; e and n alone give 1, n and d
 * give 2, and the primes with d give 3. Given a blosiz of 0, the constructors choose the modulus
 * length less one; an explicit blosiz is kept, and fixblosiz caps it later and posts a message
 * when it must shrink. The tests use a four-byte key worked by hand, two PEM fixtures checked
 * against libcrypto's private operation, and exportkey's file read back byte for byte.
 */
#include "pubkey/keyset.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <filesystem>

#include "common/news.h"
#include "longnum/numtheory.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::load_rsa_fixture;
using test::RsaKeyParts;
using test::set_number;
using test::value_bytes;

// The exact message fixblosiz posts to news when it has to shrink blosiz, newline included.
const std::string resized = "blosiz was defective \n and had to be resized!";

// A small key: n = 65521 * 65519 = 0xffe000ff (four bytes), e = 65537.
struct SmallKey {
  // d_plus_one is a deliberately wrong private exponent, used to show that verification fails.
  longnumber e, p, q, n, d, d_plus_one;
  SmallKey() {
    e.setint(65537);
    p.setint(65521);
    q.setint(65519);
    n.setint(4292870399u);
    d.setint(1475213633);
    d_plus_one.setint(1475213634);
  }
};

// Rebuilds the value from little-endian bytes, starting at the most significant one: bytes {0x01,
// 0x02} give 0x02, then 0x0201 = 513. The value must fit in eight bytes, or the high bytes are
// shifted out.
std::uint64_t value_of(longnumber& number) {
  std::uint64_t value = 0;
  Bytes bytes = value_bytes(number);
  for (std::size_t i = bytes.size(); i > 0; --i) value = value << 8 | bytes[i - 1];
  return value;
}

TEST(Keyset, DefaultConstructionIsAnUntestedKeyOfJonDoe) {
  keyset key;
  EXPECT_EQ(key.state, 0);
  EXPECT_EQ(key.blosiz, 0);
  EXPECT_EQ(key.id, "default");
  EXPECT_EQ(key.name, "Jon Doe");
  for (longnumber* number : {&key.e, &key.n, &key.d, &key.p, &key.q}) {
    // A fresh number has a buffer size of 8 but holds zero, so it has no significant bytes.
    EXPECT_EQ(number->size, 8u);
    EXPECT_TRUE(value_bytes(*number).empty());
  }
}

TEST(Keyset, PublicConstructionKeepsBlosizAndHasStateOne) {
  SmallKey small;
  RecordingSink news;
  // With only e and n there is nothing to verify, so the state is 1 and d stays zero.
  keyset key("bob", "Bob", 9, small.e, small.n);
  EXPECT_EQ(key.state, 1);
  EXPECT_EQ(key.blosiz, 9);  // above the modulus's limit of 3, but given explicitly
  EXPECT_EQ(value_of(key.e), 65537u);
  EXPECT_EQ(value_of(key.n), 4292870399u);
  EXPECT_TRUE(value_bytes(key.d).empty());
  // The sink is declared before the constructor, so any message the constructor posted would show
  // up here.
  EXPECT_TRUE(news.entries().empty());
}

TEST(Keyset, SmallKeyFromModulusAndFromPrimes) {
  SmallKey small;
  keyset with_d("alice", "Alice", 0, small.e, small.n, small.d);
  EXPECT_EQ(with_d.state, 2);
  // A blosiz of 0 asks the constructor to choose: the four-byte modulus gives 4 - 1 = 3.
  EXPECT_EQ(with_d.blosiz, 3);

  keyset with_primes("alice", "Alice", 0, small.e, small.p, small.q, small.d);
  EXPECT_EQ(with_primes.state, 3);
  EXPECT_EQ(with_primes.blosiz, 3);
  // The modulus is computed from the primes: 65521 * 65519 = 4292870399.
  EXPECT_EQ(value_of(with_primes.n), 4292870399u);
  EXPECT_EQ(value_of(with_primes.p), 65521u);
  EXPECT_EQ(value_of(with_primes.q), 65519u);
  EXPECT_EQ(value_of(with_primes.d), 1475213633u);
}

TEST(Keyset, WrongPrivateExponentLeavesStateZeroAndKeepsTheValues) {
  SmallKey small;
  keyset with_d("a", "A", 0, small.e, small.n, small.d_plus_one);
  EXPECT_EQ(with_d.state, 0);
  // A failed check only lowers the state; the wrong d is stored as given.
  EXPECT_EQ(value_of(with_d.d), 1475213634u);
  keyset with_primes("a", "A", 0, small.e, small.p, small.q, small.d_plus_one);
  EXPECT_EQ(with_primes.state, 0);
  EXPECT_EQ(value_of(with_primes.n), 4292870399u);
}

TEST(Keyset, ExplicitBlosizStaysEvenAboveTheLimit) {
  SmallKey small;
  RecordingSink news;
  keyset key("a", "A", 40, small.e, small.n, small.d);
  EXPECT_EQ(key.blosiz, 40);
  EXPECT_TRUE(news.entries().empty());
}

TEST(Keyset, TestsFailForEveryModulusNotAbove123456789) {
  // 11 * 13 = 143 with e = 7, d = 103 is a valid key, yet the test value is
  // reduced modulo n before it comes back.
  longnumber e, p, q, n, d;
  e.setint(7);
  p.setint(11);
  q.setint(13);
  n.setint(143);
  d.setint(103);
  EXPECT_EQ(keyset("t", "T", 0, e, n, d).state, 0);
  EXPECT_EQ(keyset("t", "T", 0, e, p, q, d).state, 0);
  // 10007 * 12343 = 123516401 lies just above the test value: the key passes.
  p.setint(10007);
  q.setint(12343);
  n.setint(123516401);
  // get_mod_inv writes the inverse of e modulo phi into d, and the reduction then brings d into
  // the range below phi.
  d.setint(0);
  longnumber phi;
  // 10006 * 12342 = 123494052 still fits in unsigned 32-bit arithmetic.
  phi.setint(10006u * 12342u);
  ASSERT_TRUE(get_mod_inv(e, d, phi));
  d.lonumodulo_qqq(phi);
  EXPECT_EQ(keyset("t", "T", 0, e, n, d).state, 2);
  EXPECT_EQ(keyset("t", "T", 0, e, p, q, d).state, 3);
}

TEST(Keyset, CopyTakesEveryField) {
  SmallKey small;
  keyset original("alice", "Alice", 0, small.e, small.p, small.q, small.d);
  keyset copy(original);
  keyset assigned;
  assigned = original;
  for (keyset* key : {&copy, &assigned}) {
    EXPECT_EQ(key->state, 3);
    EXPECT_EQ(key->blosiz, 3);
    EXPECT_EQ(key->id, "alice");
    EXPECT_EQ(key->name, "Alice");
    EXPECT_EQ(value_of(key->e), 65537u);
    EXPECT_EQ(value_of(key->n), 4292870399u);
    EXPECT_EQ(value_of(key->p), 65521u);
    EXPECT_EQ(value_of(key->q), 65519u);
    EXPECT_EQ(value_of(key->d), 1475213633u);
  }
}

// The cap is the modulus byte length less one, at most 65535, and 65535 for a zero modulus. A
// blosiz at or below the cap is left alone; one above it becomes the cap and posts the message.
TEST(Keyset, FixblosizCapsAtTheModulusLength) {
  struct Case {
    Bytes n;
    std::int32_t blosiz;
    std::int32_t limit;
    bool resized;
  };
  const std::vector<Case> cases = {
      {{}, 70000, 65535, true},                 // n zero
      {{}, 10, 65535, false},
      {{0xff, 0x00, 0xe0, 0xff}, 3, 3, false},  // four bytes: 3
      {{0xff, 0x00, 0xe0, 0xff}, 4, 3, true},
      {{0x07}, 1, 0, true},                     // one byte: no room at all
      {Bytes(65536, 0x01), 70000, 65535, true},
      {Bytes(70000, 0x01), 70000, 65535, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n.size());
    keyset key;
    // An empty byte string leaves n at zero rather than setting it.
    if (!c.n.empty()) set_number(key.n, c.n);
    key.blosiz = c.blosiz;
    RecordingSink news;
    EXPECT_EQ(key.fixblosiz(), c.limit);
    EXPECT_EQ(key.blosiz, c.resized ? c.limit : c.blosiz);
    EXPECT_EQ(news.texts(), c.resized ? std::vector<std::string>{resized} : std::vector<std::string>{});
  }
}

TEST(Keyset, OpensslKeysGiveStateThreeFromPrimesAndTwoFromModulus) {
  for (const char* name : {"rsa1024", "rsa2048"}) {
    SCOPED_TRACE(name);
    const RsaKeyParts parts = load_rsa_fixture(name);
    keyset from_primes = test::keyset_from_primes(parts);
    EXPECT_EQ(from_primes.state, 3);
    EXPECT_EQ(value_bytes(from_primes.n), parts.n);
    // For real keys, the chosen blosiz is again the modulus length less one.
    EXPECT_EQ(from_primes.blosiz, static_cast<std::int32_t>(parts.n.size()) - 1);
    keyset from_modulus = test::keyset_from_modulus(parts);
    EXPECT_EQ(from_modulus.state, 2);
    EXPECT_EQ(from_modulus.blosiz, static_cast<std::int32_t>(parts.n.size()) - 1);

    test::RsaKeyParts wrong = parts;
    // Adds one to the little-endian d with carry: a byte that wraps to 0 passes the carry on, so
    // {0xff, 0x12} becomes {0x00, 0x13}.
    for (auto& byte : wrong.d) {  // d + 1
      if (++byte != 0) break;
    }
    EXPECT_EQ(test::keyset_from_primes(wrong).state, 0);
    EXPECT_EQ(test::keyset_from_modulus(wrong).state, 0);
  }
}

TEST(Keyset, PowmodWithDEqualsTheRawPrivateOperationOfOpenssl) {
  std::mt19937_64 generator(6);
  for (const char* name : {"rsa1024", "rsa2048"}) {
    SCOPED_TRACE(name);
    const RsaKeyParts parts = load_rsa_fixture(name);
    keyset key = test::keyset_from_primes(parts);
    for (std::size_t length : {std::size_t{1}, std::size_t{17}, parts.n.size() - 1}) {
      Bytes x = test::random_bytes(generator, length);
      // Setting the top byte odd makes it nonzero, so x has exactly length significant bytes, just
      // as value_bytes reports them; length at most n.size() - 1 keeps x below n.
      x.back() |= 1;
      const Bytes expected = test::openssl_private_operation(name, x);
      longnumber value;
      set_number(value, x);
      powmod(value, key.d, key.n);
      EXPECT_EQ(value_bytes(value), expected) << length;
      longnumber through_primes;
      set_number(through_primes, x);
      // The CRT path through p and q must give the same result as the plain powmod modulo n.
      crtpowmod(through_primes, key.d, key.p, key.q);
      EXPECT_EQ(value_bytes(through_primes), expected) << length;
    }
  }
}

TEST(Keyset, ExportWritesIdNameAndThePublicNumbers) {
  test::TempDir dir;
  SmallKey small;
  keyset key(dir.file("alice"), "Alice", 0, small.e, small.n, small.d);
  ASSERT_EQ(key.state, 2);
  RecordingSink news;
  ASSERT_TRUE(key.exportkey());
  EXPECT_TRUE(news.entries().empty());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"alice.r_exp"});
  // The export format is "id: ", two spaces, "Name: ", two spaces, a newline, then e and n in
  // decimal, each followed by spaces.
  const std::string expected = "id: " + dir.file("alice") + "  Name: Alice  \n e: 65537  n: 4292870399 ";
  EXPECT_EQ(test::read_file(dir.file("alice.r_exp")), test::text_bytes(expected));
}

TEST(Keyset, ExportOfAnOpensslKeyGivesItsDecimalNumbers) {
  test::TempDir dir;
  const RsaKeyParts parts = load_rsa_fixture("rsa2048");
  keyset key = test::keyset_from_primes(parts);
  key.id = dir.file("k");
  key.name = "Kim";
  ASSERT_TRUE(key.exportkey());
  // The decimal texts, computed by libcrypto.
  auto decimal = [](const Bytes& little) {
    // BN_lebin2bn reads the same little-endian order that the fixtures use; the text from
    // BN_bn2dec must be freed with OPENSSL_free.
    BIGNUM* bn = BN_lebin2bn(little.data(), static_cast<int>(little.size()), nullptr);
    char* text = BN_bn2dec(bn);
    std::string result(text);
    OPENSSL_free(text);
    BN_free(bn);
    return result;
  };
  const std::string expected =
      "id: " + key.id + "  Name: Kim  \n e: " + decimal(parts.e) + "  n: " + decimal(parts.n) + " ";
  EXPECT_EQ(test::read_file(dir.file("k.r_exp")), test::text_bytes(expected));
}

TEST(Keyset, ExportRefusesAnUntestedKeyAndAnUnwritablePlace) {
  test::TempDir dir;
  keyset untested;
  untested.id = dir.file("default");
  RecordingSink news;
  // State 0 refuses export before any file is touched, so the folder stays empty.
  EXPECT_FALSE(untested.exportkey());
  EXPECT_EQ(news.texts(), std::vector<std::string>{"Key not verfied, cannot export!"});
  EXPECT_TRUE(dir.entries().empty());

  SmallKey small;
  keyset key(dir.file("missing/alice"), "Alice", 0, small.e, small.n, small.d);
  news.clear();
  EXPECT_FALSE(key.exportkey());
  EXPECT_EQ(news.texts(), std::vector<std::string>{"File could not be opened for writing 8-O "});
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Keyset, ExportReplacesAnOlderFile) {
  test::TempDir dir;
  test::write_file(dir.file("alice.r_exp"), Bytes(500, 'x'));
  SmallKey small;
  keyset key(dir.file("alice"), "Alice", 0, small.e, small.n, small.d);
  ASSERT_TRUE(key.exportkey());
  // The size matches the new text exactly, so the 500-byte older file was truncated rather than
  // partly overwritten.
  EXPECT_EQ(test::read_file(dir.file("alice.r_exp")).size(),
            ("id: " + dir.file("alice") + "  Name: Alice  \n e: 65537  n: 4292870399 ").size());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"alice.r_exp"});
}

}  // namespace
}  // namespace mites
