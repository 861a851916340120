// The file hash "hashing mites": a 65-byte digest of a file, written in
// decimal after "hashing_mites_65: " into the file's name followed by ".sig".
#pragma once

#include <optional>
#include <string>

#include "common/files.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/result.h"
#include "common/wipe.h"

namespace mites {

// The ".sig" file that belongs to path.
std::string sigfile_name(const std::string& path);

// "hashing_mites_65: " and the digest (65 bytes, least significant first) in decimal.
std::string sigfile_text(const SecretBytes& digest);

// The digest of the file at path, with the hash's messages. None, after a
// message, when the file cannot be opened or is empty, or when progress
// cancels the work (then silently).
std::optional<SecretBytes> hashmites(const std::string& path, const ProgressFn& progress = {});

// The hash command after the file chooser: hashes the file and writes its
// ".sig" file, replacing an older one only once the new text is complete.
// False when no ".sig" file was written (the reason is shown, except for a
// cancel through progress).
bool writesigfile(const std::string& path, const ProgressFn& progress = {});

// hashmites and writesigfile with the cause of a failure, and the same
// messages. A read error fails the hash (read_error): a digest of bytes that
// were never read is not a digest of the file, so no ".sig" is written then
// and an older one stays. hash_file gives the digest, or why not.
Result<SecretBytes> hash_file(const std::string& path, const ProgressFn& progress);
Outcome write_sigfile(const std::string& path, const ProgressFn& progress, Replace replace);
// write_sigfile into sig_path in place of path's own ".sig" name.
Outcome write_sigfile_to(const std::string& path, const std::string& sig_path, const ProgressFn& progress,
                         Replace replace);

// The digest (65 bytes, least significant first) of a ".sig" text: the inverse
// of sigfile_text. The text is exactly the translated "hashing_mites_65: " and
// the decimal digits of a value below 256^65, with no leading zero (zero is
// the one digit "0", as sigfile_text writes it). None for anything else: no
// digits, a sign, a blank or a line end, any other character, a value too
// large for 65 bytes, or a leading zero (a text sigfile_text never writes).
std::optional<SecretBytes> parse_sigfile_text(std::string_view text);

// The digest the ".sig" file at sig holds: its text read with a bound (a
// larger file is not a ".sig"), one line end after the digits allowed (an
// editor may add one), then parse_sigfile_text. On failure the result says
// why: cannot_open_input or read_error with the system's reason,
// not_regular_file, or malformed_sigfile.
Result<SecretBytes> read_sigfile(const std::string& sig);

// Checks the seal of the file at path: its ".sig" file, when one lies beside
// it and holds a hash of ours (any other ".sig", a signature of another
// program, say, is no seal and is left alone). done when there is no seal or
// the file's digest matches it; seal_mismatch when it does not; the failure
// of reading the seal or hashing the file otherwise.
Outcome check_seal(const std::string& path, const ProgressFn& progress);

// Whether two digests are the same bytes.
bool same_digest(const SecretBytes& a, const SecretBytes& b);

}  // namespace mites
