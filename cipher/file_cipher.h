// Enciphering whole files into "_c3" files and back.
//
// An enciphered file is a sequence of 2*half-byte Feistel blocks. Before
// encipherment the blocks hold the header "si3:" L " " (L the plain length in
// decimal), filler bytes, and then the plain file so that it ends exactly at
// the end of the last block. With chaining, each plain block is XORed with the
// previous enciphered block before it is enciphered. A wrong key shows in the
// header of the first block.
#pragma once

#include <cstdint>
#include <string>

#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "mix/bytes.h"

namespace mites {

// The name encfile writes: path followed by "_c3".
std::string encfile_output(const std::string& path);
// The name decfile writes: path without its last three bytes.
std::string decfile_output(const std::string& path);

// Whether the file at path may be an enciphered file, as far as can be told
// without the key: every enciphered file is one or more whole blocks of
// 2*half bytes. not_enciphered when it is not; the input's failure when it
// cannot be opened; done otherwise (the key's header test still decides).
Outcome check_enciphered_length(const std::string& path, std::int32_t half);

// Enciphers the file at path into path + "_c3", replacing an existing file of
// that name only once the new one is complete. The enciphered file takes the
// plain file's times and is never more open than it (AtomicOutput), and the
// deciphered file those of the enciphered one, so that a round trip gives
// back mode and times. A path of any length the system takes is accepted; an
// output name too long for the file system is refused (name_too_long). False, with the reason shown
// where it is known, when nothing was written. progress (optional) is told the
// plain bytes done and may return false to cancel; a cancelled call writes
// nothing and returns false.
bool encfile(const std::string& path, const byte* key, std::int32_t klen, int rounds,
             std::int32_t mixcount, std::int32_t half, std::int32_t chained,
             const ProgressFn& progress = {});

// Deciphers the file at path into the name without its last three bytes. A
// wrong key shows "Could not decipher file" and writes nothing. rounds is the
// same positive count encfile was given.
bool decfile(const std::string& path, const byte* key, std::int32_t klen, int rounds,
             std::int32_t mixcount, std::int32_t half, std::int32_t chained,
             const ProgressFn& progress = {});

// How a file operation writes its output: progress (optional, may cancel),
// whether an existing output may be replaced, and where the output goes:
// the name the operation gives it (FILE_c3, FILE), another name, or a stream
// such as standard output.
struct OutputRules {
  ProgressFn progress;
  Replace replace = Replace::allowed;
  std::string output = {};  // the output's name in place of the operation's own; empty for that
  int stream = -1;     // when >= 0, the descriptor the output goes to, as it is made
};

// The length of the "_c3" file of a plain file of plain_length bytes (the
// header, filler and data in whole blocks of twice half bytes).
std::uint64_t enciphered_length(std::uint64_t plain_length, std::int32_t half);

// Opens output for an operation whose own output name is name, as job says.
bool open_output(AtomicOutput& output, const std::string& name, const OutputRules& job);

// encfile and decfile with the cause of a failure: the same bytes and the
// same messages; the outcome says why nothing was written.
// settings.rounds is the count encfile is given, for both.
Outcome encipher_file(const std::string& path, const byte* key, std::int32_t klen, const CipherSettings& settings,
                      const OutputRules& job);
Outcome decipher_file(const std::string& path, const byte* key, std::int32_t klen, const CipherSettings& settings,
                      const OutputRules& job);

// Whether deciphering the "_c3" file at cipher_path under key gives exactly
// the bytes of the file at plain_path, both read again from the disk (their
// cached pages dropped first where the system allows), so that a source is
// removed only once its output is proven. done when they agree;
// readback_mismatch when they differ, also when the header no longer reads;
// the input's failure when either cannot be read.
Outcome check_deciphers_to(const std::string& cipher_path, const std::string& plain_path, const byte* key,
                           std::int32_t klen, const CipherSettings& settings);

}  // namespace mites
