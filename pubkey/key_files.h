// Key files: the public part of a key set as exportkey writes it (".r_exp"),
// and the whole key set in a private key file of our own (".r_key").
//
// The public key file is exactly the export's text, with no line end:
//   "id: ID  Name: NAME  \n e: E  n: N "
// A private key file holds one "field: value" a line, every line ending in a
// line feed, numbers in decimal without leading zeros:
//   mites private key set 1
//   id: ID
//   name: NAME
//   e: E
//   n: N
//   d: D
//   p: P
//   q: Q
//
// Key files come from outside: every read is bounded (a key file is small),
// and anything that is not exactly one of these texts, with numbers that make
// a usable key set, is refused with a one-line reason, never half-read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/outcome.h"
#include "common/result.h"
#include "common/suffixes.h"
#include "pubkey/keyset.h"

namespace mites {

inline constexpr char private_key_format[] = "mites private key set 1";
// The first line of a private key file whose private numbers are enciphered
// under a passphrase (pubkey/protected_key.h).
inline constexpr char protected_key_format[] = "mites private key set 2 protected";

// A larger file is refused before it is read: the largest key set's private
// file takes about 25 KiB.
inline constexpr std::size_t key_file_limit = 64 * 1024;
// The longest id and name a key file may hold, in bytes.
inline constexpr std::size_t key_text_limit = 200;

// Whether id can name a new key set: 1 to key_text_limit bytes of ASCII
// letters, digits and ". _ - + @", not starting with "." or "-" (it names
// the files ID.r_exp and ID.r_key in the current folder).
bool valid_key_id(std::string_view id);
// Whether name can be an owner's name: 1 to key_text_limit bytes of
// well-formed UTF-8 without control characters.
bool valid_key_name(std::string_view name);

// The texts of the two files. public_key_text is byte for byte what
// exportkey writes for the key set.
std::string public_key_text(const keyset& key);
std::string private_key_text(const keyset& key);

// The fingerprint people compare to tell that a public key is the one they
// mean: the first 16 bytes of the BLAKE2b-256 digest of public_key_text, in
// 8 groups of 4 lowercase hexadecimal digits ("1a2b 3c4d ... 7e8f"). A
// vetted digest rather than the file hash, since trust in a key rests on it.
std::string key_fingerprint(const keyset& key);

// The readers return the key or a failure: malformed_key_file, whose detail
// is one line saying why the text is refused ("e is not below the modulus"),
// the open or read failure of the file, or out_of_memory.
//
// The key set a public key text describes: state 1, blosiz the largest the
// modulus allows. Refused (malformed_key_file) for any other
// text, an id or name with control characters, an even or too small e, or a
// modulus outside smallest_key_bits .. largest_key_bits. One line end after
// the text (an editor's) is accepted.
Result<keyset> parse_public_key(std::string_view text);

// The key set a private key text describes, built from e, p, q and d and
// tested through p and q (state 3), blosiz the largest the modulus allows.
// Refused for any other text (a protected file among them:
// see pubkey/protected_key.h), when n is not p * q, p or q is not a
// (probable) prime, or the key set fails its test (a wrong d).
Result<keyset> parse_private_key(std::string_view text);

// What load_key_file found.
struct LoadedKey {
  keyset key;
  bool is_private = false;
};

// Reads a key file of either kind, told apart by its first bytes. A failure
// when the file cannot be opened or read (the system's reason), is not a
// regular file, is larger than key_file_limit (refused unread), or its text
// is refused by the parser.
Result<LoadedKey> load_key_file(const std::string& path);
// The same for exactly one kind: a private key file where a public one is
// wanted, or the reverse, is refused with a reason that says so.
Result<keyset> load_public_key(const std::string& path);
Result<keyset> load_private_key(const std::string& path);

// Writes the text of either file through an AtomicOutput (replace as given:
// output_exists when the file exists, or appears meanwhile, and may not be
// replaced). The private key file is created 0600 and stays 0600 even when
// it replaces a file with another mode. On failure nothing is written and
// the outcome says why.
Outcome write_public_key_file(const std::string& path, const keyset& key, Replace replace);
Outcome write_private_key_file(const std::string& path, const keyset& key, Replace replace);

}  // namespace mites
