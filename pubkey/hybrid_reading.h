// Reading the parts of a hybrid file that come from outside: the key record
// and the header of the first plain block. Internal to the hybrid file cipher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/files.h"
#include "common/wipe.h"
#include "mix/block.h"

namespace mites::hybrid_detail {

// Reads a file front to back through a large buffer, with one byte of look-ahead.
class ByteSource {
 public:
  explicit ByteSource(InputFile& input) : input_(input), buffer_(file_chunk_size) {}

  std::optional<byte> peek();
  std::optional<byte> next();
  // Reads up to size bytes; fewer only at the end of the file or on an error.
  std::size_t read(byte* out, std::size_t size);
  bool failed() const { return input_.failed(); }

 private:
  bool refill();

  InputFile& input_;
  SecretBytes buffer_;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
};

// The count m of the key record "rsa: %d :" and the record's length in bytes.
struct KeyRecord {
  std::uint32_t count = 0;
  std::uint64_t length = 0;
};

// Reads the key record, blanks taken as the C library's scanning takes them
// (any run of white space, before the number too). None for anything else, a
// negative count or a record longer than any rsaencfile writes; then at most
// that many bytes have been read.
std::optional<KeyRecord> read_key_record(ByteSource& source);

// The plain length of a decipherable header: "siz:", optional white space,
// optional sign, digits. None for anything else, a negative length or one
// too large to be real.
std::optional<std::int64_t> parse_header(const byte* block, std::size_t size);

}  // namespace mites::hybrid_detail
