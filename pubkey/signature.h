// Signature text files: "rsg: " and a value in decimal, nothing else. And the
// signatures of files made with them: the numhash of the file's bytes
// (n = 65) through the RSA block transform with the private exponent; anyone
// with e and n restores the hash and compares it with the file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/file_cipher.h"
#include "common/files.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/result.h"
#include "longnum/longnumber.h"
#include "pubkey/keyset.h"

namespace mites {

// Writes "rsg: " followed by the decimal text of value into path, replacing
// an existing file only once the new text is complete. False, after a
// message, when nothing was written.
bool savesig(const std::string& path, const longnumber& value);

// The text savesig writes for value.
std::string signature_text(const longnumber& value);

// savesig with the cause of a failure and a choice about replacing: the same
// text and messages; with Replace::never an existing file (also one that
// appears meanwhile) is kept (output_exists). Nothing is written on failure.
Outcome save_signature(const std::string& path, const longnumber& value, Replace replace);

// The block length of the hash a file signature holds.
inline constexpr std::uint32_t signature_hash_length = 65;
// A larger file is no signature: the largest key set's signature has fewer
// than 5000 digits.
inline constexpr std::size_t signature_file_limit = 16 * 1024;

// The ".rsg" file that belongs to path.
std::string signature_file_name(const std::string& path);

// value := the number of a signature text: "rsg: " and decimal digits without
// leading zeros, at most one line end after them (an editor's). False,
// value unchanged, for anything else.
bool parse_signature_text(std::string_view text, longnumber& value);

// result := the numhash (n = 65) of the file at path, counted and trimmed as
// numhash leaves it, with progress (optional, may cancel). On failure result
// is unchanged: the open failure, empty_file, the read error (a hash of bytes
// never read is no hash of the file), or cancelled.
Outcome signature_hash(const std::string& path, longnumber& result, const ProgressFn& progress);

// Signs the file at path with key (state 2 or 3) into sig_path: its
// signature_hash through enciph_d_rsa, written as savesig writes it. The
// output is opened first, so that one that may not be replaced is refused
// before the file is hashed. On failure nothing is written: output_exists,
// the hash's failures, the write error, or other (after the transform's
// message) for a key set without its private part.
Outcome sign_file(const std::string& path, const std::string& sig_path, keyset& key, const OutputRules& job);

// The text of the signature file at sig_path, at most signature_file_limit
// bytes; else the open or read failure, or malformed_signature for a larger
// file.
Result<std::string> read_signature_file(const std::string& sig_path);

// What a signature that could be checked tells.
enum class SignatureVerdict {
  good,  // the signature restores the file's hash under key
  bad,   // it does not: another file, another key, or a changed signature
};

// Checks signature, the text of a signature file (read_signature_file),
// against the file at path with the public part of key (any state). A
// signature is bad unless every block of it lies below n and the value
// restored with e is the file's signature_hash. The failures:
// malformed_signature when signature holds no signature text, else the
// failures of signature_hash on the signed file.
Result<SignatureVerdict> verify_file(const std::string& path, std::string_view signature, keyset& key,
                                     const ProgressFn& progress);

}  // namespace mites
