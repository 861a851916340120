// The hashing-mites construction over n-byte blocks. The first block of the
// file (the short one when the length is not a multiple of n) is filled up to
// n bytes and mixed without a key; every further block is mixed under the
// chaining value of the blocks before it. The file hash and its variants
// differ only in the parameters below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/result.h"
#include "common/wipe.h"

namespace mites {

struct HashParameters {
  enum class Keyless { bytmixit, bytmixpair };

  std::int32_t block_length;        // n
  Keyless keyless;                  // the keyless mix of the first block
  std::int32_t keyless_iterations;
  int short_passes;                 // keyless passes when the file is one block or less
  int first_block_passes;           // keyless passes on the first of several blocks
  std::int32_t keyed_iterations;    // iterations of the keyed mix
  int keyed_passes;                 // keyed passes on each block but the last
  int final_keyed_passes;           // keyed passes on the last block
};

// The file hash of the ".sig" files.
inline constexpr HashParameters file_hash_parameters{65, HashParameters::Keyless::bytmixit, 1, 3, 3, 1, 3, 3};

// The digest (block_length bytes) of the length bytes still to be read from
// input. Shows the short-file warning and pass failures as they happen and
// goes on. None when a read fails or the file ends before length bytes (after
// "Error reading File 8-O"; input.failed() tells a read error from a file that
// shrank), when progress cancels the work, and for an empty file or a block
// length below 1 (callers refuse those with their own message first).
std::optional<SecretBytes> hash_construction(InputFile& input, std::uint64_t length,
                                             const HashParameters& parameters,
                                             const ProgressFn& progress = {});

// The texts a caller of the two steps below shows when the file cannot be
// opened or is empty (each hash has its own; both pass through tr()).
struct HashFileTexts {
  std::string_view not_opened;
  std::string_view empty;
};

// Opens path for hashing into input and gives its length. On failure shows
// the caller's text ("Error reading File 8-O" when it cannot be measured)
// and says why: the open failure, read_error, or empty_file.
Result<std::uint64_t> open_for_hashing(InputFile& input, const std::string& path, const HashFileTexts& texts);

// hash_construction on an opened input, with the cause of a failure:
// cancelled when progress said stop, else the read failure.
Result<SecretBytes> digest_opened_file(InputFile& input, std::uint64_t length, const HashParameters& parameters,
                                       const ProgressFn& progress);

}  // namespace mites
