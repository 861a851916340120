// The layout shared by the file cipher and the hybrid file cipher: a stream
// of plain blocks holding a header, filler bytes, and then the plain file so
// that it ends exactly at the end of the last block. Also the messages both
// readers show for the same failures.
#pragma once

#include <cstdint>

#include "common/files.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/translate.h"

namespace mites {

// The tag that opens the header of a "_c3" stream.
inline constexpr char c3_header_tag[] = "si3:";

// The header and the filler together take at least this many stream bytes.
inline constexpr std::int64_t stream_header_room = 50;

// Where header, filler and data lie in the stream of plain blocks.
struct StreamLayout {
  std::int64_t length = 0;       // L, the plain file's length
  std::int64_t block_count = 0;  // nb
  std::int64_t data_start = 0;   // s: the first stream byte of the plain file
};

inline StreamLayout layout_for(std::int64_t length, std::int64_t block_size) {
  StreamLayout layout;
  layout.length = length;
  layout.block_count = (length + stream_header_room + block_size - 1) / block_size;
  layout.data_start = layout.block_count * block_size - length;
  return layout;
}

inline void report_read_error() { shownews(tr("Error reading file: nothing written")); }
inline void report_write_error() { shownews(tr("Error writing file: disk full? Nothing written")); }
// Gives a finished output its name; the cause when that fails (an output
// that appeared meanwhile is no write error).
inline Outcome commit_output(AtomicOutput& output) {
  if (output.commit()) return Outcome::done();
  if (output.failure().failure != Failure::output_exists) report_write_error();
  return output.failure();
}

inline void report_truncated() {
  shownews(tr("Could not decipher file: it is shorter than its header says (truncated?)"));
}

}  // namespace mites
