// Private key files under a passphrase: version 2 of the ".r_key" text.
//
// The public part stays readable, so that a key set can be shown and listed
// without its passphrase; the private numbers are enciphered with the file
// cipher ("_c3" layout, cipher/memory_cipher.h) under a key drawn from the
// passphrase by Argon2id (libsodium), whose cost is stored in the file so
// that later versions can raise it. Every line ends in a line feed; binary
// values are lowercase hexadecimal:
//   mites private key set 2 protected
//   id: ID
//   name: NAME
//   e: E
//   n: N
//   kdf: argon2id passes P memory M KiB
//   salt: 16 random bytes
//   check: 32 bytes
//   sealed: the enciphered text "d: D\np: P\nq: Q\n"
//
// Argon2id gives 64 bytes: the first 32 are the cipher's key, the last 32
// are the check. The check tells a wrong passphrase (it differs) from a
// damaged file (it matches, yet the sealed numbers do not decipher into a
// key set that passes its test). It lets a guess be tested no faster than
// the sealed numbers would: each guess still costs one Argon2id run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/outcome.h"
#include "common/result.h"
#include "common/wipe.h"
#include "mix/bytes.h"
#include "pubkey/keyset.h"

namespace mites {

// The cost of Argon2id (one lane): passes over memory_kib KiB.
struct KeyDerivation {
  std::uint32_t passes = 0;
  std::uint32_t memory_kib = 0;
  bool operator==(const KeyDerivation&) const = default;
};

// What new protected files get: about a quarter of a second on a desktop.
inline constexpr KeyDerivation default_key_derivation{3, 64 * 1024};
// What a file may ask for; a file from outside must not make the tool take
// more memory or time than this (and libsodium takes no less).
inline constexpr KeyDerivation least_key_derivation{1, 8};
inline constexpr KeyDerivation most_key_derivation{64, 4 * 1024 * 1024};

inline constexpr std::size_t protection_salt_bytes = 16;
inline constexpr std::size_t protection_check_bytes = 32;

// The sealed half of a protected file, as read (none of it is secret).
struct SealedNumbers {
  KeyDerivation derivation;
  std::vector<byte> salt;
  std::vector<byte> check;
  std::vector<byte> sealed;
};

// What a private key file tells without its passphrase.
struct PrivateKeyFile {
  // The whole key set (state 3) of an unprotected file; only id, name, e and
  // n (state 1) of a protected one.
  keyset key;
  // Set for a protected file.
  std::optional<SealedNumbers> sealed;
  bool is_protected() const { return sealed.has_value(); }
};

// Either version of the private key text. Version 1 is read whole, as
// parse_private_key reads it; of version 2 the public fields are checked as
// a key set's are, and the rest for its form. Anything else is refused:
// malformed_key_file, whose detail says why in one line.
Result<PrivateKeyFile> parse_private_key_file(std::string_view text);

// The private key file at path, read with the bounds of load_key_file.
// Refused where load_private_key refuses it, and when group or others have
// any permission on it (malformed_key_file, "others can read this private
// key (mode 0644); chmod 600 it").
Result<PrivateKeyFile> read_private_key_file(const std::string& path);

// What a key file of either kind tells without a passphrase, for showing
// and listing it.
struct KeyFileSummary {
  keyset key;  // of a private key file as PrivateKeyFile::key has it
  bool is_private = false;
  bool is_protected = false;
};

// The key file at path, told apart by its first bytes: a public key file as
// load_public_key reads it, a private one as read_private_key_file does
// (refused when others can read it). Refused where those refuse.
Result<KeyFileSummary> summarize_key_file(const std::string& path);

// The whole key set of a private key file: an unprotected file's as it is
// (passphrase unused), a protected one's under passphrase. The failures:
// wrong_passphrase when the passphrase is not the file's, malformed_key_file
// when the file is damaged, out_of_memory (with a detail naming the size)
// when there was no memory for the key derivation.
Result<keyset> open_private_key(const PrivateKeyFile& file, const SecretBytes& passphrase);

// The protected text of key under passphrase (which must not be empty),
// with a fresh salt and filler. no_random_bytes when the system gives none,
// out_of_memory when there is no memory for the key derivation.
Result<std::string> protected_key_text(const keyset& key, const SecretBytes& passphrase,
                                       const KeyDerivation& derivation);

// Makes the protected text in memory and only then writes it through an
// AtomicOutput, created 0600 and kept 0600 as write_private_key_file does:
// the private numbers never reach the disk in the clear, not even in a
// temporary. On failure nothing is written: protected_key_text's failure
// when the text could not be made, else the output's.
Result<void> write_protected_key_file(const std::string& path, const keyset& key, const SecretBytes& passphrase,
                                      Replace replace, const KeyDerivation& derivation = default_key_derivation);

}  // namespace mites
