/*
 * Checks key sets from three sides: making them, where make_keyset draws two primes on several
 * threads and random_prime draws one prime of a given size that suits e; writing them as text, a
 * one-record public text and a line-per-field private text, and parsing those back with a specific
 * reason for each refusal; and storing them as files with set permissions, no replacement without
 * consent and refusal of unsuitable files. Numbers are checked through GMP copies of the
 * longnumber values, so the arithmetic under test does not check itself.
 */
#include "pubkey/key_files.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/news.h"
#include "longnum/support.h"
#include "pubkey/key_generation.h"
#include "pubkey/rsa_blocks.h"
#include "pubkey/openssl_keys.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::Mpz;
using test::TempDir;

// Converts through the test support into GMP, whose functions then check sizes, primality and the
// RSA relation independently of longnumber.
Mpz mpz_of(const longnumber& number) { return test::to_mpz(number); }

// Decimal digits of the number, the form both key texts use.
std::string decimal_of(const longnumber& number) { return mpz_of(number).str(); }

// Bit 0 is the least significant bit.
bool bit_set(const Mpz& value, unsigned bit) { return mpz_tstbit(value.get(), bit) != 0; }

// For a positive value base 2 gives the exact bit count, e.g. 1000000007 has 30 bits since 2^29 <
// 1000000007 < 2^30.
std::size_t bits_of(const Mpz& value) { return mpz_sizeinbase(value.get(), 2); }

Mpz plus(const Mpz& a, unsigned long b) {
  Mpz sum;
  mpz_add_ui(sum.get(), a.get(), b);
  return sum;
}

// The key set of a checked-in fixture, tested through its primes.
keyset fixture_key(const std::string& fixture) {
  keyset key = test::keyset_from_primes(test::load_rsa_fixture(fixture));
  key.id = "alice";
  // A name with non-ASCII letters makes the texts carry multi-byte UTF-8 through writing and
  // parsing.
  key.name = "Alice Ærø";
  return key;
}

// The text with the line "field: ..." replaced by "field: value".
std::string with_line(const std::string& text, const std::string& field, const std::string& value) {
  // The search includes the preceding line end, so it matches only at a line start and never the
  // first line; the field must be present and its line must end with "\n".
  const std::size_t start = text.find("\n" + field + ": ") + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + field + ": " + value + text.substr(end);
}

// Drops the whole line, line end included; the same preconditions hold as for with_line.
std::string without_line(const std::string& text, const std::string& field) {
  const std::size_t start = text.find("\n" + field + ": ") + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + text.substr(end + 1);
}

// With the private part omitted the parsed key set must have d equal to zero, so a public text
// cannot carry d.
void expect_same_numbers(const keyset& got, const keyset& want, bool with_private_part) {
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(mpz_of(got.e), mpz_of(want.e));
  EXPECT_EQ(mpz_of(got.n), mpz_of(want.n));
  if (with_private_part) {
    EXPECT_EQ(mpz_of(got.d), mpz_of(want.d));
    EXPECT_EQ(mpz_of(got.p), mpz_of(want.p));
    EXPECT_EQ(mpz_of(got.q), mpz_of(want.q));
  } else {
    EXPECT_EQ(mpz_of(got.d), Mpz(0ul));
  }
}

// ---- making key sets -------------------------------------------------------------

TEST(KeyGeneration, ModulusHasTheBitsAskedAndThePrimesPassAProbablePrimeTest) {
  // Each prime has k = bits / 2 bits with its top two bits set, so it is at least 1.5 * 2^(k-1);
  // the product is then at least 2.25 * 2^(2k-2) > 2^(2k-1) and has exactly 2k bits. Sizes 258 and
  // 510 check the odd halves 129 and 255.
  for (std::uint32_t bits : {256u, 258u, 510u, 512u, 1024u}) {
    SCOPED_TRACE(bits);
    std::optional<keyset> key = make_keyset("k", "K", bits);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->state, 3);
    EXPECT_EQ(key->id, "k");
    EXPECT_EQ(key->name, "K");
    const Mpz n = mpz_of(key->n), e = mpz_of(key->e), d = mpz_of(key->d);
    const Mpz p = mpz_of(key->p), q = mpz_of(key->q);
    EXPECT_EQ(bits_of(n), bits);
    EXPECT_EQ(e, Mpz(65537ul));
    EXPECT_NE(p, q);
    Mpz product, phi, p1, q1, check, g;
    mpz_mul(product.get(), p.get(), q.get());
    EXPECT_EQ(product, n);
    for (const Mpz* prime : {&p, &q}) {
      EXPECT_EQ(bits_of(*prime), bits / 2);
      EXPECT_TRUE(bit_set(*prime, bits / 2 - 2)) << "the second bit from the top is set";
      EXPECT_GT(mpz_probab_prime_p(prime->get(), 50), 0) << prime->str();
    }
    mpz_sub_ui(p1.get(), p.get(), 1);
    mpz_sub_ui(q1.get(), q.get(), 1);
    mpz_mul(phi.get(), p1.get(), q1.get());
    mpz_mul(check.get(), e.get(), d.get());
    mpz_mod(check.get(), check.get(), phi.get());
    // e and d must be inverses modulo (p - 1)(q - 1), and d must lie below that product.
    EXPECT_EQ(check, Mpz(1ul)) << "e d = 1 modulo (p - 1)(q - 1)";
    EXPECT_LT(mpz_cmp(d.get(), phi.get()), 0);
    // blosiz is one less than the modulus bytes: 1024 bits give 128 - 1 = 127, and 258 bits give
    // (258 + 7) / 8 - 1 = 32.
    EXPECT_EQ(key->blosiz, static_cast<std::int32_t>((bits + 7) / 8 - 1));
  }
}

// With e = 3 half of all primes have 3 | p - 1: each such draw must be redrawn.
TEST(KeyGeneration, PrimesAreRedrawnWhenEHasNoInverseModuloPMinusOne) {
  longnumber e;
  e.setint(3);
  // 300 draws of 16-bit primes with e = 3: each must have bit 14 set and leave remainder 2 when
  // divided by 3, since remainder 1 would make 3 divide p - 1 and remainder 0 would make it no
  // 16-bit prime.
  for (int draw = 0; draw < 300; ++draw) {
    longnumber p;
    ASSERT_TRUE(random_prime(p, 16, e));
    const Mpz prime = mpz_of(p);
    ASSERT_EQ(bits_of(prime), 16u);
    ASSERT_TRUE(bit_set(prime, 14));
    ASSERT_GT(mpz_probab_prime_p(prime.get(), 50), 0) << prime.str();
    ASSERT_EQ(mpz_fdiv_ui(prime.get(), 3), 2u) << prime.str();
  }
}

// The primes are searched on several threads at once: the key set they make
// works both ways through its own exponents, whatever size, and the progress
// reaches the calling thread only, with a count that never goes back and
// ends with at least the two primes.
TEST(KeyGeneration, KeySetsMadeOnSeveralThreadsWorkBothWays) {
  // The sink is present during generation to record any message; it must stay empty.
  const RecordingSink sink;
  for (std::uint32_t bits : {256u, 770u, 1536u}) {
    SCOPED_TRACE(bits);
    const std::thread::id caller = std::this_thread::get_id();
    std::uint64_t last_count = 0;
    bool calls_in_order = true;
    bool calls_on_caller = true;
    // The progress function records whether it ever runs on another thread or sees a smaller count
    // than before.
    std::optional<keyset> key = make_keyset("k", "K", bits, [&](std::uint64_t tested) {
      calls_on_caller = calls_on_caller && std::this_thread::get_id() == caller;
      calls_in_order = calls_in_order && tested >= last_count;
      last_count = tested;
    });
    ASSERT_TRUE(key);
    EXPECT_TRUE(calls_on_caller);
    EXPECT_TRUE(calls_in_order);
    EXPECT_GE(last_count, 2u);
    EXPECT_EQ(key->state, key_state::tested_by_primes);
    EXPECT_EQ(bits_of(mpz_of(key->n)), bits);
    EXPECT_EQ(bits_of(mpz_of(key->p)), bits / 2);
    EXPECT_EQ(bits_of(mpz_of(key->q)), bits / 2);
    EXPECT_NE(mpz_of(key->p), mpz_of(key->q));

    // The message is 67 bytes, longer than the 31-byte blosiz of a 256-bit key; the round trip
    // goes through d first, then e, and must give the same length and bytes back.
    const Bytes message = test::text_bytes("a message of a few bytes, longer than one block of the smallest key");
    longnumber x;
    x.frombytes(message.data(), static_cast<std::int32_t>(message.size()));
    ASSERT_TRUE(enciph_d_rsa(x, *key));
    ASSERT_TRUE(deciph_e_rsa(x, *key));
    ASSERT_EQ(x.len, message.size());
    EXPECT_EQ(Bytes(x.buf, x.buf + x.len), message);
  }
  EXPECT_EQ(sink.texts(), std::vector<std::string>{});
}

// Small key sets are found in a few rounds, so that the threads often find
// their primes at the same moment: each key set still takes exactly two
// different primes of the right size.
TEST(KeyGeneration, ThreadsThatFindPrimesTogetherMakeOneKeySet) {
  // 150 key sets of smallest_key_bits each; any run where two threads settle on primes together
  // must still yield distinct p and q of half the size.
  for (int made = 0; made < 150; ++made) {
    std::optional<keyset> key = make_keyset("k", "K", smallest_key_bits);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->state, key_state::tested_by_primes);
    const Mpz p = mpz_of(key->p), q = mpz_of(key->q);
    ASSERT_NE(p, q);
    ASSERT_EQ(bits_of(p), smallest_key_bits / 2);
    ASSERT_EQ(bits_of(q), smallest_key_bits / 2);
    ASSERT_EQ(bits_of(mpz_of(key->n)), smallest_key_bits);
  }
}

// random_prime keeps to its form when several threads draw at once, each
// with its own e.
TEST(KeyGeneration, PrimesDrawnOnSeveralThreadsAtOnceKeepTheirForm) {
  constexpr int threads = 4;
  std::vector<std::vector<Mpz>> drawn(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // Each thread writes only its own vector, so no lock is needed; even threads use e = 3, odd
    // ones 65537.
    workers.emplace_back([&drawn, t] {
      longnumber e;
      e.setint(t % 2 == 0 ? 3 : 65537);
      for (int i = 0; i < 20; ++i) {
        longnumber p;
        if (random_prime(p, 96, e)) drawn[t].push_back(mpz_of(p));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) {
    ASSERT_EQ(drawn[t].size(), 20u);
    for (const Mpz& prime : drawn[t]) {
      EXPECT_EQ(bits_of(prime), 96u);
      EXPECT_TRUE(bit_set(prime, 94)) << prime.str();
      EXPECT_GT(mpz_probab_prime_p(prime.get(), 50), 0) << prime.str();
      // A remainder of 1 would mean e divides p - 1.
      EXPECT_NE(mpz_fdiv_ui(prime.get(), t % 2 == 0 ? 3 : 65537), 1u) << prime.str();
    }
  }
}

TEST(KeyGeneration, TwoKeySetsNeverShareAPrime) {
  // Two 256-bit key sets drawn one after the other must not share any of their four primes.
  std::optional<keyset> first = make_keyset("a", "A", 256);
  std::optional<keyset> second = make_keyset("b", "B", 256);
  ASSERT_TRUE(first && second);
  for (const longnumber* a : {&first->p, &first->q}) {
    for (const longnumber* b : {&second->p, &second->q}) EXPECT_NE(mpz_of(*a), mpz_of(*b));
  }
}

// Valid sizes are even and lie from 256 to 16384; a size near the top of uint32_t is refused too,
// and make_keyset refuses every invalid size.
TEST(KeyGeneration, OnlyEvenSizesWithinTheLimits) {
  struct Case {
    std::uint32_t bits;
    bool valid;
  };
  for (const Case& c : {Case{0, false}, Case{8, false}, Case{254, false}, Case{255, false}, Case{256, true},
                        Case{257, false}, Case{2048, true}, Case{2049, false}, Case{16384, true},
                        Case{16385, false}, Case{16386, false}, Case{4294967294u, false}}) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(valid_key_bits(c.bits), c.valid);
    if (!c.valid) {
      EXPECT_FALSE(make_keyset("k", "K", c.bits));
    }
  }
  longnumber p, e;
  e.setint(3);
  p.setint(77);
  // random_prime refuses 7 bits and leaves p with its old value 77.
  EXPECT_FALSE(random_prime(p, 7, e));
  EXPECT_EQ(mpz_of(p), Mpz(77ul));
}

// ---- the texts -------------------------------------------------------------------------

TEST(KeyTexts, PublicTextIsExactlyWhatExportkeyWrites) {
  TempDir dir;
  for (const char* fixture : {"rsa1024", "rsa2048", "rsa1024_e3"}) {
    SCOPED_TRACE(fixture);
    keyset key = fixture_key(fixture);
    // exportkey writes to id + ".r_exp", so setting id to a path in the temporary folder puts the
    // file there; its bytes must equal public_key_text exactly.
    key.id = dir.file(fixture);
    ASSERT_TRUE(key.exportkey());
    EXPECT_EQ(test::read_file(key.id + ".r_exp"), test::text_bytes(public_key_text(key)));
  }
}

TEST(KeyTexts, PrivateTextHasOneFieldALine) {
  keyset key = fixture_key("rsa1024");
  // The private text is a version line followed by id, name, e, n, d, p and q, one per line,
  // numbers in decimal, each line ended by "\n".
  const std::string expected = "mites private key set 1\nid: alice\nname: Alice Ærø\ne: 65537\nn: " +
                               decimal_of(key.n) + "\nd: " + decimal_of(key.d) + "\np: " + decimal_of(key.p) +
                               "\nq: " + decimal_of(key.q) + "\n";
  EXPECT_EQ(private_key_text(key), expected);
}

// Both parsers rebuild id, name and numbers: the private text gives state 3, the public text state
// 1 with d zero, and blosiz is one less than the modulus length in bytes.
TEST(KeyTexts, BothTextsGiveTheKeySetBack) {
  std::vector<keyset> keys = {fixture_key("rsa1024"), fixture_key("rsa2048"), fixture_key("rsa1024_e3")};
  // A freshly made 512-bit key set, with a dot in its id, is checked alongside the three fixtures.
  std::optional<keyset> made = make_keyset("made.here", "Made Here", 512);
  ASSERT_TRUE(made);
  keys.push_back(*made);
  for (const keyset& key : keys) {
    SCOPED_TRACE(key.id + " " + decimal_of(key.n).substr(0, 12));
    Result<keyset> secret = parse_private_key(private_key_text(key));
    ASSERT_TRUE(secret) << describe(secret);
    EXPECT_EQ(secret->state, 3);
    EXPECT_EQ(secret->blosiz, static_cast<std::int32_t>(key.n.len - 1));
    expect_same_numbers(*secret, key, true);

    Result<keyset> open = parse_public_key(public_key_text(key));
    ASSERT_TRUE(open) << describe(open);
    EXPECT_EQ(open->state, 1);
    EXPECT_EQ(open->blosiz, static_cast<std::int32_t>(key.n.len - 1));
    expect_same_numbers(*open, key, false);
  }
}

// One final "\n" or "\r\n" is allowed, but a second line end or any other trailing text is
// refused.
TEST(KeyTexts, PublicTextMayEndInOneLineEnd) {
  const std::string text = public_key_text(fixture_key("rsa1024"));
  EXPECT_TRUE(parse_public_key(text + "\n")) << describe(parse_public_key(text + "\n"));
  EXPECT_TRUE(parse_public_key(text + "\r\n")) << describe(parse_public_key(text + "\r\n"));
  EXPECT_FALSE(parse_public_key(text + "\n\n"));
  EXPECT_FALSE(parse_public_key(text + "x"));
}

// A key file cut anywhere (a full disk, an interrupted copy) is refused.
TEST(KeyTexts, EveryCutOfAKeyTextIsRefused) {
  const keyset key = fixture_key("rsa1024");
  for (const std::string& text : {public_key_text(key), private_key_text(key)}) {
    // Every prefix, from empty up to one byte short, goes to both parsers; each must fail as
    // malformed_key_file with a non-empty detail.
    for (std::size_t length = 0; length < text.size(); ++length) {
      const std::string_view cut(text.data(), length);
      for (const Result<keyset>& parsed : {parse_public_key(cut), parse_private_key(cut)}) {
        ASSERT_FALSE(parsed) << length;
        ASSERT_EQ(parsed.failure(), Failure::malformed_key_file);
        ASSERT_FALSE(parsed.detail().empty());
      }
    }
  }
}

// The public text is one record "id: X  Name: Y  \n e: E  n: N " with two-blank separators and a
// trailing blank. Each case breaks one rule and must name it; 1000000007 has 30 bits and is
// refused by its bit count.
TEST(KeyTexts, DamagedPublicTextsAreRefusedWithTheirReason) {
  const keyset key = fixture_key("rsa1024");
  const std::string n = decimal_of(key.n);
  const std::string two_n = [&] {
    Mpz doubled;
    mpz_mul_ui(doubled.get(), mpz_of(key.n).get(), 2);
    return doubled.str();
  }();
  auto text = [&](const std::string& id, const std::string& name, const std::string& e, const std::string& modulus) {
    return "id: " + id + "  Name: " + name + "  \n e: " + e + "  n: " + modulus + " ";
  };
  struct Case {
    std::string text;
    std::string reason;
  };
  // The control-character cases cover several kinds of control or invalid bytes in id and name;
  // the last case has only one blank before "n: ", so its marker is not found.
  const std::vector<Case> cases = {
      {"", "not a key file"},
      {"hello world", "not a key file"},
      {text("a", "b", "65537", n).substr(0, 9), "no \"  Name: \""},
      {text("a", "b", "065537", n), "e has leading zeros"},
      {text("a", "b", "", n), "e is not a decimal number"},
      {text("a", "b", "65537", "-" + n), "n is not a decimal number"},
      {text("a", "b", "65537", std::string(5000, '7')), "more digits"},
      {text("a", "b", "65536", n), "e is not an odd number of at least 3"},
      {text("a", "b", "1", n), "e is not an odd number of at least 3"},
      {text("a", "b", n, n), "e is not below the modulus"},
      {text("a", "b", "3", "1000000007"), "the modulus has 30 bits"},
      {text("a", "b", "3", two_n), "the modulus is even"},
      {text("a\x1b[2J", "b", "65537", n), "control characters"},
      {text("a", "b\tc", "65537", n), "control characters"},
      {text("a", "\xc2\x9b" "31m", "65537", n), "control characters"},
      {text("a", "\xff\xfe", "65537", n), "control characters"},
      {text("a", "", "65537", n), "the name is empty"},
      {text(std::string(201, 'x'), "b", "65537", n), "longer than 200 bytes"},
      {text("a", "b", "65537", n) + "  ", "more text after n"},
      {"id: a  Name: b  \n e: 65537 n: " + n + " ", "no \"  n: \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    Result<keyset> parsed = parse_public_key(c.text);
    EXPECT_FALSE(parsed);
    EXPECT_NE(describe(parsed).find(c.reason), std::string::npos) << describe(parsed);
  }
}

TEST(KeyTexts, DamagedPrivateTextsAreRefusedWithTheirReason) {
  const keyset key = fixture_key("rsa1024");
  const std::string text = private_key_text(key);
  const Mpz d = mpz_of(key.d), p = mpz_of(key.p), q = mpz_of(key.q);
  // Numbers that agree with each other, though p and q are no primes, or share a factor.
  auto consistent = [&](const Mpz& first, const Mpz& second) {
    Mpz product;
    mpz_mul(product.get(), first.get(), second.get());
    // Rewrites n, p and q together so that n = first * second stays true and only the primality
    // check can fail.
    return with_line(with_line(with_line(text, "n", product.str()), "p", first.str()), "q", second.str());
  };
  auto times = [](const Mpz& a, unsigned long b) {
    Mpz product;
    mpz_mul_ui(product.get(), a.get(), b);
    return product;
  };
  Mpz pq;
  mpz_mul(pq.get(), p.get(), q.get());
  struct Case {
    std::string text;
    std::string reason;
  };
  // Each case alters a valid private text in one way. Raising d by 1 or 2, or setting e to 3,
  // keeps every number well formed but breaks the relation between them; p = 1 with q = n keeps n
  // = p q but is refused as not two different primes; a version line ending in "\r\n" counts as
  // another format version.
  const std::vector<Case> cases = {
      {consistent(pq, Mpz(3ul)), "p or q is not a prime"},
      {consistent(times(p, 3), times(q, 3)), "p or q is not a prime"},
      {consistent(times(p, 5), q), "p or q is not a prime"},
      {with_line(text, "d", plus(d, 2).str()), "fails its test"},
      {with_line(text, "d", plus(d, 1).str()), "fails its test"},
      {with_line(text, "e", "3"), "fails its test"},
      {with_line(text, "n", plus(mpz_of(key.n), 2).str()), "n is not the product of p and q"},
      {with_line(with_line(text, "p", "1"), "q", mpz_of(key.n).str()), "not two different primes"},
      {with_line(text, "p", q.str()), "not two different primes"},
      {with_line(text, "d", "0"), "d is not between 0 and n"},
      {with_line(text, "d", mpz_of(key.n).str()), "d is not between 0 and n"},
      {with_line(text, "q", "0" + q.str()), "q has leading zeros"},
      {with_line(text, "p", p.str() + " "), "p is not a decimal number"},
      {without_line(text, "name"), "the name line is missing"},
      {without_line(text, "d"), "the d line is missing"},
      {with_line(text, "id", ""), "the id is empty"},
      {with_line(text, "name", "Al\rice"), "control characters"},
      {text + "r: 5\n", "more text after the q line"},
      {"mites private key set 2\n" + text.substr(text.find('\n') + 1), "another format version"},
      {"mites private key set 1\r\n" + text.substr(text.find('\n') + 1), "another format version"},
      {public_key_text(key), "not a private key file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Result<keyset> parsed = parse_private_key(c.text);
    EXPECT_FALSE(parsed);
    EXPECT_NE(describe(parsed).find(c.reason), std::string::npos) << describe(parsed);
  }
}

TEST(KeyTexts, IdsNameTheFilesAndNamesArePrintableText) {
  // Ids of 1 to 200 ASCII bytes are accepted; empty ids, a leading dot or dash, a slash, a blank,
  // non-ASCII and 201 bytes are refused.
  for (const char* id : {"alice", "Bob_2", "carol.work", "d+e@f-g", "x"}) EXPECT_TRUE(valid_key_id(id)) << id;
  for (const std::string& id : {std::string(), std::string(".hidden"), std::string("-opt"), std::string("a/b"),
                               std::string("../up"), std::string("a b"), std::string("é"), std::string(201, 'a')}) {
    EXPECT_FALSE(valid_key_id(id)) << id;
  }
  EXPECT_TRUE(valid_key_id(std::string(200, 'a')));
  // Names accept non-ASCII letters and double blanks but refuse empty text, control characters,
  // malformed UTF-8 and 201 bytes.
  for (const char* name : {"Alice", "Ærø Ødegård", "李小龍", "a  b"}) EXPECT_TRUE(valid_key_name(name)) << name;
  for (const std::string& name : {std::string(), std::string("line\nbreak"), std::string("bell\a"),
                                 std::string("del\x7f"), std::string("\xc0\xaf"), std::string("\xed\xa0\x80"),
                                 std::string("\xe2\x82"), std::string(201, 'n')}) {
    EXPECT_FALSE(valid_key_name(name)) << name;
  }
}

// ---- the files ----------------------------------------------------------------------------

class UmaskScope {
 public:
  // Sets the process umask for the scope and restores the previous one on exit; copying is deleted
  // so the old mask is restored exactly once. The umask is process-wide, so files created
  // meanwhile on other threads see it too.
  explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
  ~UmaskScope() { umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // Masking with 07777 keeps the permission bits plus set-id and sticky bits and drops the file
  // type.
  return info.st_mode & 07777;
}

// With umask 0 the modes show exactly what the writer requests: 0600 for the private file, 0666
// for the public one. Replacing an existing 0644 file must still end at 0600, so the old file's
// mode does not carry over.
TEST(KeyFiles, PrivateKeyFileIsOwnerOnlyEvenWhereItReplacesAnother) {
  TempDir dir;
  const keyset key = fixture_key("rsa1024");
  UmaskScope open_umask(0);
  const std::string secret = dir.file("alice.r_key"), open = dir.file("alice.r_exp");
  ASSERT_TRUE(write_private_key_file(secret, key, Replace::never).ok());
  ASSERT_TRUE(write_public_key_file(open, key, Replace::never).ok());
  EXPECT_EQ(mode_of(secret), 0600u);
  EXPECT_EQ(mode_of(open), 0666u);
  EXPECT_EQ(test::read_file(secret), test::text_bytes(private_key_text(key)));

  test::write_file(dir.file("old.r_key"), test::text_bytes("old"));
  ASSERT_EQ(chmod(dir.file("old.r_key").c_str(), 0644), 0);
  ASSERT_TRUE(write_private_key_file(dir.file("old.r_key"), key, Replace::allowed).ok());
  EXPECT_EQ(mode_of(dir.file("old.r_key")), 0600u);
  EXPECT_EQ(test::read_file(dir.file("old.r_key")), test::text_bytes(private_key_text(key)));
}

// Replace::never leaves both kinds of existing file as they were; a path in a folder that does not
// exist gives cannot_create_output rather than output_exists.
TEST(KeyFiles, ExistingKeyFilesAreKeptWithoutConsent) {
  TempDir dir;
  const keyset key = fixture_key("rsa1024");
  for (const std::string& name : {std::string("k.r_key"), std::string("k.r_exp")}) {
    test::write_file(dir.file(name), test::text_bytes("mine"));
    const Outcome outcome = name == "k.r_key" ? write_private_key_file(dir.file(name), key, Replace::never)
                                              : write_public_key_file(dir.file(name), key, Replace::never);
    EXPECT_EQ(outcome.failure, Failure::output_exists);
    EXPECT_EQ(test::read_file(dir.file(name)), test::text_bytes("mine"));
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"k.r_exp", "k.r_key"}));
  EXPECT_EQ(write_private_key_file(dir.file("no/such/folder.r_key"), key, Replace::never).failure,
            Failure::cannot_create_output);
}

// load_key_file tells the two kinds apart and reports it in is_private; the kind-specific loaders
// refuse the other kind with a message naming the right file extension.
TEST(KeyFiles, EachKindIsLoadedAndTheOtherKindIsRefused) {
  TempDir dir;
  const keyset key = fixture_key("rsa2048");
  const std::string secret = dir.file("a.r_key"), open = dir.file("a.r_exp");
  ASSERT_TRUE(write_private_key_file(secret, key, Replace::never).ok());
  ASSERT_TRUE(write_public_key_file(open, key, Replace::never).ok());
  Result<LoadedKey> loaded = load_key_file(secret);
  ASSERT_TRUE(loaded) << describe(loaded);
  EXPECT_TRUE(loaded->is_private);
  EXPECT_EQ(loaded->key.state, 3);
  expect_same_numbers(loaded->key, key, true);
  loaded = load_key_file(open);
  ASSERT_TRUE(loaded) << describe(loaded);
  EXPECT_FALSE(loaded->is_private);
  EXPECT_EQ(loaded->key.state, 1);

  Result<keyset> from_secret = load_private_key(secret);
  ASSERT_TRUE(from_secret) << describe(from_secret);
  EXPECT_EQ(from_secret->state, 3);
  Result<keyset> from_open = load_public_key(open);
  ASSERT_TRUE(from_open) << describe(from_open);
  expect_same_numbers(*from_open, key, false);

  EXPECT_FALSE(load_public_key(secret));
  EXPECT_EQ(describe(load_public_key(secret)), "holds a private key set: give its public key file (.r_exp)");
  EXPECT_FALSE(load_private_key(open));
  EXPECT_EQ(describe(load_private_key(open)),
            "holds only the public part of a key set: give the private key file (.r_key)");
}

// Each bad file is refused with an exact message. The FIFO is refused as not a regular file, so
// the loader does not wait on it for a writer. The cut file ends six digits into the d line. The
// huge file exceeds key_file_limit, while a file of exactly that size passes the size check and is
// refused for its content.
TEST(KeyFiles, UnreadableOversizedAndSpecialFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  const keyset key = fixture_key("rsa1024");
  const std::string text = private_key_text(key);
  test::write_file(dir.file("cut.r_key"), test::text_bytes(text.substr(0, text.find("\nd: ") + 10)));
  test::write_file(dir.file("huge.r_key"), test::text_bytes(text + std::string(key_file_limit, '\n')));
  test::write_file(dir.file("limit.r_exp"), Bytes(key_file_limit, 'x'));
  test::write_file(dir.file("unreadable.r_key"), test::text_bytes(text));
  ASSERT_EQ(chmod(dir.file("unreadable.r_key").c_str(), 0), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo.r_key").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.r_key"));

  struct Case {
    std::string name;
    std::string error;
  };
  std::vector<Case> cases = {
      {"missing.r_key", "No such file or directory"},
      {"fifo.r_key", "not a regular file"},
      {"folder.r_key", "not a regular file"},
      {"cut.r_key", "damaged private key file: it ends inside the d line (truncated?)"},
      {"huge.r_key", "larger than 64 KiB: not a key file"},
      {"limit.r_exp", "not a key file: it does not start with \"id: \""},
  };
  // Root ignores the permission bits, so the unreadable case is only checked for other users.
  if (geteuid() != 0) cases.push_back({"unreadable.r_key", "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<LoadedKey> loaded = load_key_file(dir.file(c.name));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(describe(loaded), c.error);
  }
}

TEST(KeyFiles, AKeyFileWhoseDIsWrongIsRefused) {
  TempDir dir;
  const keyset key = fixture_key("rsa1024");
  // A d raised by 2 is still a well-formed number; loading from a file must fail the key test with
  // the exact message below.
  const std::string text = with_line(private_key_text(key), "d", plus(mpz_of(key.d), 2).str());
  test::write_file(dir.file("bad.r_key"), test::text_bytes(text));
  RecordingSink news;
  Result<keyset> loaded = load_private_key(dir.file("bad.r_key"));
  EXPECT_EQ(loaded.failure(), Failure::malformed_key_file);
  EXPECT_EQ(describe(loaded), "the key set fails its test: d, p and q do not belong to e and n");
}

}  // namespace
}  // namespace mites
