/*
 * Reads the RSA test fixtures, PEM files under MITES_TEST_DATA/pubkey, through libcrypto. It turns
 * each parameter into a little-endian byte string and raises std::runtime_error when a fixture or
 * parameter is missing. openssl_private_operation reopens the fixture and runs an unpadded RSA
 * decryption, converting x to libcrypto's big-endian, modulus-length form and back. The remaining
 * helpers carry the byte strings into longnumber values and the keyset constructors.
 */
#include "pubkey/openssl_keys.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace mites::test {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey read_fixture(const std::string& name) {
  const Bytes pem = read_file(std::string(MITES_TEST_DATA) + "/pubkey/" + name + ".pem");
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // No password callback is given, so only unencrypted fixtures can be read. The BIO is freed
  // before the null check, so the failure path leaks nothing.
  Pkey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  if (!key) throw std::runtime_error("cannot read fixture " + name);
  return key;
}

Bytes parameter(EVP_PKEY* key, const char* which) {
  BIGNUM* raw = nullptr;
  // On failure raw is not yet owned, so throwing here leaves nothing to free.
  if (EVP_PKEY_get_bn_param(key, which, &raw) != 1) throw std::runtime_error("no parameter");
  std::unique_ptr<BIGNUM, BnFree> value(raw);
  // BN_num_bytes gives the minimal length, so zero yields an empty vector and nothing is padded.
  Bytes bytes(static_cast<std::size_t>(BN_num_bytes(value.get())));
  BN_bn2lebinpad(value.get(), bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

}  // namespace

RsaKeyParts load_rsa_fixture(const std::string& name) {
  Pkey key = read_fixture(name);
  // The initializer order n, e, d, p, q follows RsaKeyParts; FACTOR1 and FACTOR2 are p and q.
  return {parameter(key.get(), OSSL_PKEY_PARAM_RSA_N), parameter(key.get(), OSSL_PKEY_PARAM_RSA_E),
          parameter(key.get(), OSSL_PKEY_PARAM_RSA_D), parameter(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1),
          parameter(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2)};
}

Bytes openssl_private_operation(const std::string& name, const Bytes& x) {
  Pkey key = read_fixture(name);
  const auto size = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
  // libcrypto takes and gives big-endian numbers of the modulus's length.
  Bytes in(size, 0);
  // Reverses x into the low end of a zero-filled buffer: with size 128 and x = {0x01, 0x02},
  // in[127] = 0x01 and in[126] = 0x02.
  for (std::size_t i = 0; i < x.size(); ++i) in[size - 1 - i] = x[i];
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  Bytes out(size);
  std::size_t out_size = out.size();
  // The || chain stops at the first step that fails, and any failure throws.
  if (EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), out.data(), &out_size, in.data(), in.size()) != 1) {
    throw std::runtime_error("private operation failed");
  }
  // Reversing back to little-endian and stripping the high zeros gives the same shape as
  // value_bytes, empty for zero.
  Bytes little(out.rbegin(), out.rend());
  while (!little.empty() && little.back() == 0) little.pop_back();
  return little;
}

void set_number(longnumber& number, const Bytes& bytes) {
  number.frombytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

Bytes value_bytes(longnumber& number) {
  // The length is recounted first so that len covers only the significant bytes.
  number.countlen(true);
  return Bytes(number.buf, number.buf + number.len);
}

keyset keyset_from_primes(const RsaKeyParts& parts, std::int32_t blosiz) {
  longnumber e, p, q, d;
  set_number(e, parts.e);
  set_number(p, parts.p);
  set_number(q, parts.q);
  set_number(d, parts.d);
  // With the default blosiz of 0, the constructor picks the block size from the modulus.
  return keyset("fixture", "Fixture", blosiz, e, p, q, d);
}

keyset keyset_from_modulus(const RsaKeyParts& parts, std::int32_t blosiz) {
  longnumber e, n, d;
  set_number(e, parts.e);
  set_number(n, parts.n);
  set_number(d, parts.d);
  return keyset("fixture", "Fixture", blosiz, e, n, d);
}

}  // namespace mites::test
