// The hybrid public-key file cipher. rsaencfile draws a fresh file key,
// protects it with the key set's public exponent and enciphers the file's
// bytes under it with the Feistel transform; rsadecfile recovers the file key
// with the private exponent and deciphers the blocks.
//
// A hybrid file holds the key record "rsa: m :", the m bytes of the protected
// file-key value (least significant first), then 2*half-byte Feistel blocks,
// each enciphered on its own (no chaining, no stretched key). The plain blocks
// hold the header "siz:" L " ", a zero byte, filler, and then the plain file
// so that it ends exactly at the end of the last block.
#pragma once

#include <cstdint>
#include <string>

#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/outcome.h"
#include "pubkey/keyset.h"

namespace mites {

// The name rsaencfile writes: path followed by "_rsa".
std::string rsaencfile_output(const std::string& path);
// The name rsadecfile writes: path without its last three bytes, followed by
// "p" (a name ending in "_rsa" thus ends in "_p").
std::string rsadecfile_output(const std::string& path);

// Enciphers the file at path for the holder of key into path + "_rsa",
// replacing an existing file of that name only once the new one is complete.
// Only e and n protect the file key, so the public part (state 1) serves as
// well as a tested key set (state 2 or 3); an untested key set (state 0) is
// refused with both warnings. False, with the reason shown where it is known,
// when nothing was written.
bool rsaencfile(const std::string& path, keyset& key, int rounds, std::int32_t mixcount, std::int32_t half);

// Deciphers such a file with key (state 2 or 3); rounds is the negative of
// the count the file was enciphered with. A wrong key, a damaged key record
// or missing blocks show "Could not decipher file" (or a clearer message of
// its kind) and write nothing.
bool rsadecfile(const std::string& path, keyset& key, int rounds, std::int32_t mixcount, std::int32_t half);

// rsaencfile and rsadecfile with the output named by the caller and the cause
// of a failure: the same bytes and the same messages, without the three-byte
// rule of rsadecfile. job.replace says
// whether an existing output may be replaced (output_exists, also when it
// appears meanwhile); job.progress is told the plain bytes done and may
// cancel (cancelled). On any failure nothing is written: wrong_key for a
// wrong key, a damaged key record or a file that is no hybrid file,
// truncated, the read or write error with the system's reason, other (after
// a message) for a key set that cannot serve.
//
// settings.rounds is the positive count for both (rsa_decipher_file runs the
// rounds backwards itself); hybrid files are never chained, so
// settings.chained is not read.
Outcome rsa_encipher_file(const std::string& path, const std::string& output, keyset& key,
                          const CipherSettings& settings, const OutputRules& job);
Outcome rsa_decipher_file(const std::string& path, const std::string& output, keyset& key,
                          const CipherSettings& settings, const OutputRules& job);

// rsa_encipher_file, and then path removed, but only once output has been
// read back from the disk and proven: it holds the key record written and
// its blocks decipher, under the file key this call drew, to the bytes of
// path. A proof that fails removes output, keeps path and says
// readback_mismatch. A path that is a symbolic link is refused
// (symbolic_link); cannot_remove_source says both files exist.
Outcome rsa_encipher_and_remove(const std::string& path, const std::string& output, keyset& key,
                                const CipherSettings& settings, const OutputRules& job);

}  // namespace mites
