// The golden files in tests/data/golden: one small file per format, made once
// by the library from fixed inputs (make_golden.cpp) and checked in, so that
// no format can drift without a test noticing. Since the library made them,
// the tests first prove each one without it, from the literal mixers, the
// literal Feistel transform and hash (tests/support/literal) and GMP, with
// the layouts written out in the test. Then deterministic formats are made
// again by the library and compared byte for byte; randomised ones (filler,
// padding, file keys) are deciphered or verified back to their known content.
#pragma once

#include <string>
#include <string_view>

#include "longnum/longnumber.h"
#include "pubkey/keyset.h"
#include "test_support.h"

namespace mites::test::golden {

// The fixed inputs.
inline constexpr char plain[] = "golden.txt";         // the plain file the ciphers and the signature take
inline constexpr char cipher_key[] = "key.txt";       // the key of the _c3 file and of the hidden name
inline constexpr char private_key[] = "golden.r_key"; // the key set of the _rsa file and the signature

// One file per format.
inline constexpr char enciphered[] = "golden.txt_c3";    // encfile of golden.txt under key.txt
inline constexpr char short_input[] = "abc";             // three bytes: the hash's short path
inline constexpr char short_sig[] = "abc.sig";           // writesigfile of abc
inline constexpr char block_input[] = "counting.bin";    // the bytes 0 .. 65: one filled and one keyed block
inline constexpr char block_sig[] = "counting.bin.sig";  // writesigfile of counting.bin
inline constexpr char hybrid[] = "golden.txt_rsa";       // rsaencfile of golden.txt for golden.r_key
inline constexpr char public_key[] = "golden.r_exp";     // what exportkey writes for golden.r_key
inline constexpr char signature[] = "golden.txt.rsg";    // sign_file of golden.txt with golden.r_key
inline constexpr char long_number[] = "golden_n.lonufil"; // writelonufil of golden.r_key's modulus
inline constexpr char hidden_name[] = "hidden_name.txt";  // the hidden form of the name golden.txt under key.txt

// The folder that holds them.
std::string folder();
std::string path(std::string_view name);
Bytes bytes(std::string_view name);
std::string text(std::string_view name);

// The key set of golden.r_key (tested through p and q, state 3). Throws
// std::runtime_error, failing the test, when the file does not load.
keyset key_set();

// key := key.txt as the name cipher's key: its bytes, the first least
// significant, as the tool takes a key file.
void name_key(longnumber& key);

}  // namespace mites::test::golden
