// Enciphering and deciphering under a long-number key, with the source file
// removed once the target is complete and on disk.
#pragma once

#include <string>

#include "cipher/file_cipher.h"
#include "longnum/longnumber.h"

namespace mites {

// Enciphers path into path + "_c3" (4 rounds, 2 mix iterations, half block
// 65, chained) under the key's significant bytes, then removes path.
bool encfiledel(const std::string& path, longnumber& key);

// Appends "_c3" to path (the caller's string then names the enciphered file),
// deciphers it into the plain name and removes the enciphered file.
bool decfiledel(std::string& path, longnumber& key);

// The engines under the two operations above, with the file cipher's fixed
// settings and the cause of a failure; they show no alert of their own.
// encipher_and_remove enciphers path into path + "_c3" and then removes path;
// decipher_and_remove deciphers cipher_path (whatever its name) into
// decfile_output(cipher_path) and then removes exactly cipher_path. Both
// refuse a source that is a symbolic link (symbolic_link), touching nothing,
// since removing it would remove only the link. The source is removed only
// once the output is complete and on disk and has been read back from it and
// proven to hold the source's bytes (the enciphered file deciphers to the
// plain one); a proof that fails removes the output, keeps the source and
// says readback_mismatch. cannot_remove_source says that both files exist.
Outcome encipher_and_remove(const std::string& path, const byte* key, std::int32_t klen, const OutputRules& job);
Outcome decipher_and_remove(const std::string& cipher_path, const byte* key, std::int32_t klen,
                            const OutputRules& job);

// The steps the removing operations share, for the hybrid files too.
// A source that is a symbolic link is refused: removing it would remove only the link.
bool is_symbolic_link(const std::string& path);
// Removes a source whose output is complete and proven, and makes the removal
// durable; cannot_remove_source (with errno) when it stays.
Outcome remove_source(const std::string& path);
// After a proof that failed (readback_mismatch): removes the output just
// written, so that only the source is left. Any other outcome passes as it is.
Outcome drop_unproven_output(const Outcome& proof, const std::string& output);

}  // namespace mites
