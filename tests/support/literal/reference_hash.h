// The literal form of the hashing-mites construction, over the literal
// mixers: the byte rules of the file hash and its variants written out once,
// block by block, with no streaming and no shortcut. The oracle of the golden
// ".sig" files and of the digest a signature carries.
#pragma once

#include <cstdint>
#include <vector>

#include "literal/reference_mixers.h"  // byte

namespace mites::reference {

// What tells one hash of the family from another.
struct HashRules {
  std::int32_t block_length;       // n
  bool keyless_is_pair;            // bytmixpair on the first block; bytmixit otherwise
  std::int32_t keyless_iterations;
  int short_passes;                // keyless passes when the file is one block or less
  int first_block_passes;          // keyless passes on the first of several blocks
  std::int32_t keyed_iterations;   // iterations of kbytmixh
  int keyed_passes;                // keyed passes on each further block but the last
  int final_keyed_passes;          // keyed passes on the last block
};

// The file hash of the ".sig" files.
inline constexpr HashRules file_hash_rules{65, false, 1, 3, 3, 1, 3, 3};
// numhash with block length n: the hash a signature signs (n = 65).
inline constexpr HashRules numhash_rules(std::int32_t n) { return {n, true, 1, 3, 2, 1, 2, 3}; }

// The block_length-byte digest of file (byte 0 the least significant of the
// number it stands for). Empty for an empty file, which the construction
// cannot fill.
std::vector<byte> hash_bytes(const std::vector<byte>& file, const HashRules& rules);

}  // namespace mites::reference
