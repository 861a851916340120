// Reading the key record of a hybrid file, which comes from outside.
// Internal to the hybrid file cipher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cipher/block_stream.h"

namespace mites::hybrid_detail {

// The count m of the key record "rsa: %d :" and the record's length in bytes.
struct KeyRecord {
  std::uint32_t count = 0;
  std::uint64_t length = 0;
};

// Reads the key record, blanks taken as the C library's scanning takes them
// (any run of white space, before the number too). None for anything else, a
// negative count or a record longer than any rsaencfile writes; then at most
// that many bytes have been read.
std::optional<KeyRecord> read_key_record(StreamReader& source);

}  // namespace mites::hybrid_detail
