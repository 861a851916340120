// Real RSA keys for the public-key tests: PEM fixtures made with the openssl
// tool, read with libcrypto, and libcrypto's raw private operation as the
// oracle. Numbers cross as byte strings, least significant byte first.
#pragma once

#include <string>

#include "longnum/longnumber.h"
#include "pubkey/keyset.h"
#include "test_support.h"

namespace mites::test {

struct RsaKeyParts {
  Bytes n, e, d, p, q;
};

// The parts of tests/data/pubkey/<name>.pem.
RsaKeyParts load_rsa_fixture(const std::string& name);

// x^d mod n computed by libcrypto (no padding) for x below n.
Bytes openssl_private_operation(const std::string& name, const Bytes& x);

void set_number(longnumber& number, const Bytes& bytes);
// The value's significant bytes, least significant first (empty for zero).
Bytes value_bytes(longnumber& number);

// Key sets of a fixture: from the primes (state 3) and from n and d (state 2).
keyset keyset_from_primes(const RsaKeyParts& parts, std::int32_t blosiz = 0);
keyset keyset_from_modulus(const RsaKeyParts& parts, std::int32_t blosiz = 0);

}  // namespace mites::test
