// The checked-in golden files of the public-key formats and the long-number
// file. First each is proven against the format itself, independently of the
// library: the key file's numbers are an RSA key by GMP, the deterministic
// files are written again here from those numbers in plain text, the
// signature's numbers are checked by GMP against the literal hash, and the
// hybrid file's key record and blocks are deciphered by GMP and the literal
// Feistel transform. Then the library reads each back and, where the format
// is deterministic, writes the same bytes again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/cipher_settings.h"
#include "common/news.h"
#include "literal/reference_hash.h"
#include "literal/reference_mixers.h"
#include "longnum/support.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/key_files.h"
#include "pubkey/signature.h"
#include "support/gmp_oracle.h"
#include "support/golden.h"
#include "test_support.h"

namespace mites {
namespace {

using test::Bytes;
using test::TempDir;
namespace golden = test::golden;

using gmp_oracle::Mpz;

// ---- The formats written out plainly, over GMP ----

// golden.r_key read as plain text: the format line, then one "field: value"
// line each, the numbers in decimal.
struct LiteralKey {
  std::string id, name;
  Mpz e, n, d, p, q;
};

// The fields of the private key file, in the order the file holds them.
std::vector<std::string> private_key_lines(const LiteralKey& key) {
  return {"mites private key set 1", "id: " + key.id, "name: " + key.name, "e: " + key.e.str(), "n: " + key.n.str(),
          "d: " + key.d.str(), "p: " + key.p.str(), "q: " + key.q.str()};
}

Mpz decimal(const std::string& digits) {
  Mpz value;
  EXPECT_EQ(mpz_set_str(value.get(), digits.c_str(), 10), 0) << digits;
  return value;
}

LiteralKey read_literal_key() {
  std::istringstream lines(golden::text(golden::private_key));
  std::string line;
  auto field = [&](const std::string& name) {
    std::getline(lines, line);
    EXPECT_EQ(line.rfind(name + ": ", 0), 0u) << line;
    return line.substr(std::min(line.size(), name.size() + 2));
  };
  std::getline(lines, line);
  LiteralKey key;
  key.id = field("id");
  key.name = field("name");
  key.e = decimal(field("e"));
  key.n = decimal(field("n"));
  key.d = decimal(field("d"));
  key.p = decimal(field("p"));
  key.q = decimal(field("q"));
  return key;
}

Mpz powm(const Mpz& base, const Mpz& exponent, const Mpz& modulus) {
  Mpz result;
  mpz_powm(result.get(), base.get(), exponent.get(), modulus.get());
  return result;
}

// Significant bytes of a value.
std::size_t byte_length(const Mpz& value) { return gmp_oracle::bytes_of(value).size(); }

// The value in exactly width bytes, least significant first.
Bytes fixed_bytes(const Mpz& value, std::size_t width) {
  Bytes bytes = gmp_oracle::bytes_of(value);
  EXPECT_LE(bytes.size(), width);
  bytes.resize(width, 0);
  return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  return Bytes(start, start + static_cast<std::ptrdiff_t>(count));
}

TEST(GoldenFiles, KeyFileNumbersAreAnRsaKeyByGmp) {
  const LiteralKey key = read_literal_key();
  Mpz product, phi, p_less_one, q_less_one, inverse;
  mpz_mul(product.get(), key.p.get(), key.q.get());
  EXPECT_EQ(product, key.n) << "n = p * q";
  EXPECT_EQ(mpz_sizeinbase(key.n.get(), 2), 512u) << "the golden key has 512 bits";
  EXPECT_GT(mpz_probab_prime_p(key.p.get(), 40), 0);
  EXPECT_GT(mpz_probab_prime_p(key.q.get(), 40), 0);
  mpz_sub_ui(p_less_one.get(), key.p.get(), 1);
  mpz_sub_ui(q_less_one.get(), key.q.get(), 1);
  mpz_mul(phi.get(), p_less_one.get(), q_less_one.get());
  ASSERT_NE(mpz_invert(inverse.get(), key.e.get(), phi.get()), 0);
  EXPECT_EQ(inverse, key.d) << "d = e^-1 mod (p - 1)(q - 1)";

  std::string text;
  for (const std::string& line : private_key_lines(key)) text.append(line).append("\n");
  EXPECT_EQ(text, golden::text(golden::private_key)) << "the key file is its numbers written plainly";
}

// The public key file and the long-number file are deterministic: both are
// made here from the key file's numbers and compared byte for byte.
TEST(GoldenFiles, PublicKeyAndLongNumberFilesAreWrittenPlainly) {
  const LiteralKey key = read_literal_key();
  std::string exported = "id: " + key.id;
  exported.append("  Name: ").append(key.name).append("  \n e: ").append(key.e.str());
  exported.append("  n: ").append(key.n.str()).append(" ");
  EXPECT_EQ(exported, golden::text(golden::public_key));

  // The value's bytes, least significant first, then one zero byte.
  Bytes lonufil = gmp_oracle::bytes_of(key.n);
  lonufil.push_back(0);
  EXPECT_EQ(lonufil, golden::bytes(golden::long_number));
}

// The signature proven by GMP: its value, cut into blocks of len(n) bytes,
// is each block of the padded layout raised to d modulo n. Each block
// raised to e gives a layout block of len(n) - 1 bytes; the layout is a
// 4-byte little-endian length L, then the data in runs of len(n) - 3 bytes,
// each followed by 2 padding bytes, and its data is the literal hash
// (numhash over 65-byte blocks) of golden.txt without its zero bytes on top.
// The padding bytes are random by design: they are checked for place only.
TEST(GoldenFiles, SignatureIsTheLiteralHashRaisedToDByGmp) {
  const LiteralKey key = read_literal_key();
  const std::string text = golden::text(golden::signature);
  ASSERT_EQ(text.rfind("rsg: ", 0), 0u);
  const Mpz value = decimal(text.substr(5));
  EXPECT_EQ("rsg: " + value.str(), text) << "no leading zeros, no line end";

  const std::size_t modulus_bytes = byte_length(key.n);
  const std::size_t layout_block = modulus_bytes - 1, data_run = layout_block - 2;
  Bytes signature = gmp_oracle::bytes_of(value);
  const std::size_t blocks = (signature.size() + modulus_bytes - 1) / modulus_bytes;
  signature.resize(blocks * modulus_bytes, 0);
  Bytes layout;
  for (std::size_t j = 0; j < blocks; ++j) {
    const Mpz block = gmp_oracle::mpz_of(signature.data() + j * modulus_bytes, modulus_bytes);
    EXPECT_LT(mpz_cmp(block.get(), key.n.get()), 0) << "block " << j;
    const Mpz restored = powm(block, key.e, key.n);
    EXPECT_EQ(powm(restored, key.d, key.n), block) << "block " << j << " is not its layout block raised to d";
    const Bytes part = fixed_bytes(restored, layout_block);
    layout.insert(layout.end(), part.begin(), part.end());
  }

  ASSERT_GE(layout.size(), 4u);
  const std::size_t length = layout[0] | layout[1] << 8 | layout[2] << 16 | static_cast<std::size_t>(layout[3]) << 24;
  EXPECT_EQ(layout.size(), layout_block * ((length + 4 + data_run - 1) / data_run));
  Bytes data;
  for (std::size_t at = 4; at < layout.size() && data.size() < length; ++at) {
    if (at % layout_block < data_run) data.push_back(layout[at]);
  }
  Bytes digest = reference::hash_bytes(golden::bytes(golden::plain), reference::numhash_rules(65));
  while (!digest.empty() && digest.back() == 0) digest.pop_back();
  EXPECT_EQ(data, digest);
}

// The hybrid file proven by GMP and the literal Feistel transform. Its key
// record "rsa: m :" and the m bytes after it (the value least significant
// first, one zero byte on top) hold the file key raised to e modulo n: GMP
// raises it to d, and that file key, len(n) - 1 bytes, deciphers the blocks
// (B = 130, 4 rounds, 2 mix iterations, the file key as the raw key, no
// stretched key, no chaining) to the stream "siz:L ", a zero byte, filler,
// and golden.txt at the end. The record and the blocks are then written
// again here from the file key, the layout and the filler. The file key and
// the filler are random by design: they are the parts taken from the file.
TEST(GoldenFiles, HybridFileDeciphersUnderGmpAndTheLiteralFeistel) {
  const LiteralKey key = read_literal_key();
  const Bytes file = golden::bytes(golden::hybrid);
  const Bytes plain = golden::bytes(golden::plain);
  const std::size_t modulus_bytes = byte_length(key.n), file_key_bytes = modulus_bytes - 1;

  const std::size_t count = modulus_bytes + 1;
  const std::string record = "rsa: " + std::to_string(count) + " :";
  ASSERT_GE(file.size(), record.size() + count);
  ASSERT_EQ(std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(record.size())), record);
  const Bytes protected_bytes = slice(file, record.size(), count);
  EXPECT_EQ(protected_bytes.back(), 0) << "one zero byte on top of the value";
  const Mpz protected_key = gmp_oracle::mpz_of(protected_bytes.data(), protected_bytes.size());
  EXPECT_LT(mpz_cmp(protected_key.get(), key.n.get()), 0);
  const Mpz file_key = powm(protected_key, key.d, key.n);
  EXPECT_LE(byte_length(file_key), file_key_bytes);
  const Bytes raw = fixed_bytes(file_key, file_key_bytes);
  const auto klen = static_cast<std::int32_t>(raw.size());

  const std::size_t head = record.size() + count;
  const std::size_t blocks = (plain.size() + 50 + 129) / 130;
  ASSERT_EQ(file.size(), head + 130 * blocks);
  Bytes stream(130 * blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    ASSERT_TRUE(reference::dofeistel(130, klen, file.data() + head + 130 * b, stream.data() + 130 * b, raw.data(),
                                     -4, 2, 0, nullptr));
  }
  const std::string header = "siz:" + std::to_string(plain.size()) + " ";
  const std::size_t data_start = stream.size() - plain.size();
  ASSERT_GT(data_start, header.size());
  EXPECT_EQ(std::string(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  EXPECT_EQ(stream[header.size()], 0);
  EXPECT_EQ(slice(stream, data_start, plain.size()), plain);

  Bytes again(record.begin(), record.end());
  const Bytes protected_again = fixed_bytes(powm(file_key, key.e, key.n), count);
  again.insert(again.end(), protected_again.begin(), protected_again.end());
  Bytes layout = test::text_bytes(header);
  layout.push_back(0);
  const Bytes filler = slice(stream, header.size() + 1, data_start - header.size() - 1);
  layout.insert(layout.end(), filler.begin(), filler.end());
  layout.insert(layout.end(), plain.begin(), plain.end());
  for (std::size_t b = 0; b < blocks; ++b) {
    Bytes block(130);
    ASSERT_TRUE(
        reference::dofeistel(130, klen, layout.data() + 130 * b, block.data(), raw.data(), 4, 2, 0, nullptr));
    again.insert(again.end(), block.begin(), block.end());
  }
  EXPECT_EQ(again, file);
}

// ---- The library against the golden files ----

keyset golden_public_key() {
  Result<keyset> key = load_public_key(golden::path(golden::public_key));
  if (!key) ADD_FAILURE() << golden::public_key << ": " << describe(key);
  return key ? *key : keyset();
}

TEST(GoldenFiles, KeyFilesAreWrittenAgainByteForByte) {
  keyset key = golden::key_set();
  EXPECT_EQ(key.state, 3) << "tested through p and q";
  EXPECT_EQ(private_key_text(key), golden::text(golden::private_key));
  EXPECT_EQ(public_key_text(key), golden::text(golden::public_key));

  keyset open = golden_public_key();
  EXPECT_EQ(open.state, 1);
  EXPECT_EQ(test::to_mpz(open.e), test::to_mpz(key.e));
  EXPECT_EQ(test::to_mpz(open.n), test::to_mpz(key.n));
  EXPECT_EQ(open.id, "golden");
}

TEST(GoldenFiles, LongNumberFileHoldsTheGoldenModulus) {
  keyset key = golden::key_set();
  longnumber read;
  ASSERT_TRUE(read.readlonufil(golden::path(golden::long_number)));
  EXPECT_EQ(test::to_mpz(read), test::to_mpz(key.n));

  TempDir dir;
  ASSERT_TRUE(key.n.writelonufil(dir.file("n")));
  EXPECT_EQ(test::read_file(dir.file("n")), golden::bytes(golden::long_number));
}

TEST(GoldenFiles, HybridFileDeciphersWithItsKeySetOnly) {
  TempDir dir;
  const std::string hybrid = dir.file(golden::hybrid);
  std::filesystem::copy_file(golden::path(golden::hybrid), hybrid);
  keyset key = golden::key_set();
  ASSERT_TRUE(rsadecfile(hybrid, key, -rounds, mixcount, half));
  EXPECT_EQ(test::read_file(rsadecfile_output(hybrid)), golden::bytes(golden::plain));

  // The public part alone cannot recover the file key.
  std::filesystem::remove(rsadecfile_output(hybrid));
  keyset open = golden_public_key();
  RecordingSink news;
  EXPECT_EQ(rsa_decipher_file(hybrid, dir.file("out"), open, file_cipher_settings, OutputRules{}).failure,
            Failure::other);
  EXPECT_EQ(news.texts(), std::vector<std::string>{"cannot decipher, unknown private key!"});
  EXPECT_EQ(dir.entries(), std::vector<std::string>{golden::hybrid});
}

TEST(GoldenFiles, SignatureVerifiesAndItsTextIsWrittenAgain) {
  keyset open = golden_public_key();
  const Result<std::string> read = read_signature_file(golden::path(golden::signature));
  ASSERT_TRUE(read) << describe(read);
  const std::string& signature = *read;
  EXPECT_EQ(verify_file(golden::path(golden::plain), signature, open, ProgressFn{}), SignatureVerdict::good);

  // The same signature does not fit another file.
  TempDir dir;
  Bytes changed = golden::bytes(golden::plain);
  changed.back() ^= 1;
  test::write_file(dir.file("changed"), changed);
  EXPECT_EQ(verify_file(dir.file("changed"), signature, open, ProgressFn{}), SignatureVerdict::bad);

  const std::string text = golden::text(golden::signature);
  longnumber value;
  ASSERT_TRUE(parse_signature_text(text, value));
  EXPECT_EQ(signature_text(value), text);
  ASSERT_EQ(save_signature(dir.file("again.rsg"), value, Replace::never), Outcome::done());
  EXPECT_EQ(test::read_file(dir.file("again.rsg")), golden::bytes(golden::signature));
}

}  // namespace
}  // namespace mites
