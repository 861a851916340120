/*
 * Enciphers a file into a stream of Feistel blocks and deciphers such a stream back, either into
 * an output file or into a comparison with a file on disk. On the way in, PlainStream builds each
 * plain block from the header, the optional zero byte, random filler and the file's bytes drawn
 * through a StreamReader. encipher_stream then transforms these blocks a batch at a time, one by
 * one when chained and spread over a WorkerPool otherwise. On the way out, read_header must run
 * before put_plain or write_plain (compare_plain runs it itself): it deciphers the first block,
 * sets layout_ and leaves that block in cipher_ and plain_ for put_plain to continue from.
 * put_blocks drops header and filler, so a PlainSink receives only the file's bytes.
 */
#include "cipher/block_stream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "cipher/feistel.h"
#include "common/news.h"
#include "common/random.h"
#include "common/translate.h"

namespace mites {

namespace {

// Blocks read, transformed and written together, and between two progress reports.
constexpr std::size_t blocks_per_batch = 512;

// Lays the stream bytes of the plain blocks: header, the zero byte of the
// hybrid stream, filler, then the file's bytes.
class PlainStream {
 public:
  PlainStream(const StreamLayout& layout, StreamReader& reader, const StreamFormat& format, const byte* filler)
      : layout_(layout), reader_(reader), filler_(filler), zero_(format.zero_after_header ? 1 : 0) {
    // At most four bytes of the tag, then the decimal length and a space: with a four-byte tag and
    // length 1000 the header is 9 bytes, and 32 bytes leave room for any non-negative int64
    // length.
    std::snprintf(header_, sizeof header_, "%.4s%lld ", format.tag, static_cast<long long>(layout.length));
    header_length_ = static_cast<std::int64_t>(std::strlen(header_));
  }

  // Fills block (size bytes) with stream bytes from position on; false on a short read.
  bool fill(byte* block, std::int64_t size, std::int64_t position) {
    // Positions below data_start are generated here. With a 9-byte header, a zero byte and
    // data_start 64, positions 0-8 are header, 9 is zero, and 10-63 take filler_[0..53]. A batch
    // starting past data_start never enters the loop.
    std::int64_t i = 0;
    for (; i < size && position + i < layout_.data_start; ++i) {
      const std::int64_t p = position + i;
      if (p < header_length_) {
        block[i] = static_cast<byte>(header_[p]);
      } else {
        block[i] = p < header_length_ + zero_ ? 0 : filler_[p - header_length_ - zero_];
      }
    }
    // From data_start on, the rest of the block comes from the file in one read. A short read
    // means the file ended before its measured length or failed.
    const auto wanted = static_cast<std::size_t>(size - i);
    return reader_.read(block + i, wanted) == wanted;
  }

 private:
  const StreamLayout& layout_;
  StreamReader& reader_;
  const byte* filler_;
  std::int64_t zero_;
  char header_[32] = {};
  std::int64_t header_length_ = 0;
};

// Tells progress the plain bytes done once the blocks before next are written;
// true when it says stop.
bool cancelled(const ProgressFn& progress, const StreamLayout& layout, std::int64_t next, std::int64_t block_size) {
  if (!progress) return false;
  // The file's bytes end exactly at the end of the last block, so done reaches length there. With
  // block 64, length 200 and data_start 56: after block 1, 64 - 56 = 8; after block 4, 200. Blocks
  // still inside the filler clamp to 0.
  const std::int64_t done = std::clamp<std::int64_t>(next * block_size - layout.data_start, 0, layout.length);
  return !progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(layout.length));
}

// XORs size bytes of with into block, byte by byte.
void xor_block(byte* block, const byte* with, std::size_t size) {
  for (std::size_t k = 0; k < size; ++k) block[k] ^= with[k];
}

// Enciphers count chained plain blocks in place, one after the other; before
// is the cipher block ahead of them (none for the first block of the stream).
void encipher_chain(const FeistelSetup& key, byte* blocks, std::size_t count, const byte* before) {
  const std::size_t block_bytes = key.block_bytes();
  // Blocks go strictly in order, because each XORs in the cipher block just produced. before then
  // points into blocks, to the block enciphered in place.
  for (std::size_t b = 0; b < count; ++b) {
    byte* block = blocks + b * block_bytes;
    if (before != nullptr) xor_block(block, before, block_bytes);
    key.transform(block, block, 1);
    before = block;
  }
}

// Transforms count independent blocks, each thread its share in one call.
// With chain, out block b is then XORed with in block b - 1 (before for b = 0).
void transform_shared(WorkerPool& pool, const FeistelSetup& key, const byte* in, byte* out, std::size_t count,
                      const byte* before, bool chain) {
  const std::size_t block_bytes = key.block_bytes();
  // pool.run hands each worker a range [first, last) of blocks. The XOR reads in, not out, so
  // chaining needs in and out to be different arrays; the only call with in == out passes chain
  // false.
  pool.run(count, [&](std::size_t first, std::size_t last) {
    key.transform(in + first * block_bytes, out + first * block_bytes, last - first);
    if (!chain) return;
    for (std::size_t b = first; b < last; ++b) {
      // Block 0 of a batch takes before, the last cipher block of the batch ahead of it.
      xor_block(out + b * block_bytes, b == 0 ? before : in + (b - 1) * block_bytes, block_bytes);
    }
  });
}

}  // namespace

void FeistelSetup::transform(const byte* in, byte* out, std::size_t count) const {
  // 2 * half is the block size in bytes. A failure is only printed, and callers go on with
  // whatever out then holds.
  if (!dofeistel_blocks(2 * half, klen, in, out, count, kraw, rounds, mixcount, slen, skey)) {
    std::puts("Error in dofeistel");
  }
}

std::optional<byte> StreamReader::peek() {
  // The buffer is refilled only once it is used up; nullopt when the refill reads nothing.
  if (offset_ == filled_ && !refill()) return std::nullopt;
  return buffer_[offset_];
}

std::optional<byte> StreamReader::next() {
  std::optional<byte> c = peek();
  if (c) ++offset_;
  return c;
}

std::size_t StreamReader::read(byte* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    // Example: with 10 bytes left in a buffer of N bytes and 3N requested, the 10 are copied
    // first, then 3N - 10 >= N go straight into out.
    if (offset_ == filled_ && size - got >= buffer_.size()) {
      // A whole buffer or more: straight from the file, without the copy.
      return got + input_.read(out + got, size - got);
    }
    // A refill that reads nothing ends the loop, and the caller sees a count below size.
    if (offset_ == filled_ && !refill()) break;
    const std::size_t take = std::min(size - got, filled_ - offset_);
    std::memcpy(out + got, buffer_.data() + offset_, take);
    offset_ += take;
    got += take;
  }
  return got;
}

bool StreamReader::refill() {
  // filled_ is 0 at the end of the file or on an error, so peek and read then find nothing.
  filled_ = input_.read(buffer_.data(), buffer_.size());
  offset_ = 0;
  return filled_ > 0;
}

Result<std::uint64_t> measure_input(InputFile& input) {
  const std::optional<std::uint64_t> size = input.size();
  // Sizes above half the int64 range are refused here, like a size the file could not give.
  if (size && *size <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 2)) return *size;
  report_read_error();
  // errno is passed only when size() itself failed; a size that is merely too large reports 0.
  return Result<std::uint64_t>(Outcome::failed(Failure::read_error, size ? 0 : errno));
}

std::optional<std::int64_t> parse_stream_header(const byte* block, std::size_t size, const char* tag) {
  const std::size_t tag_length = std::strlen(tag);
  // The tag must match byte for byte at the start of the block; a block shorter than the tag gives
  // none.
  if (size < tag_length || std::memcmp(block, tag, tag_length) != 0) return std::nullopt;
  std::size_t i = tag_length;
  while (i < size && std::isspace(block[i])) ++i;
  bool negative = false;
  // The sign is optional; "-0" still passes, since the check below rejects only a negative value
  // other than 0.
  if (i < size && (block[i] == '+' || block[i] == '-')) negative = block[i++] == '-';
  const std::size_t first_digit = i;
  std::int64_t value = 0;
  for (; i < size && std::isdigit(block[i]); ++i) {
    const int digit = block[i] - '0';
    // The check comes before the multiplication, so value * 10 + digit can never overflow: value
    // <= (max - digit) / 10 is the same condition without overflow.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // No digits at all gives none. Bytes after the digits (the space, the zero byte, filler) are not
  // looked at.
  if (i == first_digit || (negative && value != 0)) return std::nullopt;
  return value;
}

Outcome encipher_stream(InputFile& input, AtomicOutput& output, const StreamFormat& format, const FeistelSetup& key,
                        const byte* head, std::size_t head_size, const ProgressFn& progress) {
  // The input is measured before anything is written, so an unmeasurable input leaves the output
  // untouched.
  const Result<std::uint64_t> size = measure_input(input);
  if (!size) return size.outcome();
  if (head_size > 0 && !output.write(head, head_size)) {
    report_write_error();
    return output.failure();
  }
  const std::size_t block_bytes = key.block_bytes();
  const auto block_size = static_cast<std::int64_t>(block_bytes);
  const StreamLayout layout = layout_for(static_cast<std::int64_t>(*size), block_size);
  // data_start random bytes: at least what the filler needs, since the header takes the first of
  // those positions.
  std::vector<byte> filler(static_cast<std::size_t>(layout.data_start));
  if (!os_random_bytes(filler.data(), filler.size())) {
    shownews(tr("no random numbers from the operating system"));
    return Outcome::failed(Failure::other);
  }
  StreamReader reader(input);
  PlainStream stream(layout, reader, format, filler.data());
  // batch holds up to blocks_per_batch blocks. previous keeps the last cipher block of a batch, so
  // chaining carries into the next batch.
  SecretBytes batch(block_bytes * blocks_per_batch), previous(block_bytes);
  WorkerPool pool;
  for (std::int64_t next = 0; next < layout.block_count;) {
    // Example: 1300 blocks go out as batches of 512, 512 and 276.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(blocks_per_batch, layout.block_count - next));
    if (!stream.fill(batch.data(), block_size * static_cast<std::int64_t>(count), next * block_size)) {
      report_read_error();
      return reader.shortfall();
    }
    if (format.chained) {
      // The first block of the stream (next == 0) is XORed with nothing.
      encipher_chain(key, batch.data(), count, next == 0 ? nullptr : previous.data());
    } else {
      // Unchained blocks are independent, so they are transformed in place, shared among the
      // pool's threads.
      transform_shared(pool, key, batch.data(), batch.data(), count, nullptr, false);
    }
    // Copied after the transform, so it holds cipher bytes. This happens on every batch but is
    // used only when chained.
    std::memcpy(previous.data(), batch.data() + (count - 1) * block_bytes, block_bytes);
    if (!output.write(batch.data(), count * block_bytes)) {
      report_write_error();
      return output.failure();
    }
    next += static_cast<std::int64_t>(count);
    // Progress runs after each written batch, so a stop leaves whole batches in the output.
    if (cancelled(progress, layout, next, block_size)) return Outcome::failed(Failure::cancelled);
  }
  return Outcome::done();
}

// cipher_ and plain_ hold one batch each; previous_ holds one block.
StreamDecipher::StreamDecipher(StreamReader& reader, const StreamFormat& format, const FeistelSetup& key)
    : reader_(reader),
      format_(format),
      key_(key),
      cipher_(key.block_bytes() * blocks_per_batch),
      plain_(key.block_bytes() * blocks_per_batch),
      previous_(key.block_bytes()) {}

Outcome StreamDecipher::read_header(std::uint64_t file_size, std::uint64_t head) {
  const std::size_t block_bytes = key_.block_bytes();
  // A short read alone is no error here: failed() reports only a read error, and the missing bytes
  // are filled below.
  const std::size_t got = reader_.read(cipher_.data(), block_bytes);
  if (reader_.failed()) {
    report_read_error();
    return reader_.shortfall();
  }
  std::fill(cipher_.data() + got, cipher_.data() + block_bytes, 0xff);
  key_.transform(cipher_.data(), plain_.data(), 1);
  const std::optional<std::int64_t> length = parse_stream_header(plain_.data(), block_bytes, format_.tag);
  if (!length) {
    shownews(tr("Could not decipher file"));
    return Outcome::failed(Failure::wrong_key);
  }
  // A length beyond the whole cipher file is refused before any layout is computed from it.
  if (static_cast<std::uint64_t>(*length) > file_size) {
    report_truncated();
    return Outcome::failed(Failure::truncated);
  }
  layout_ = layout_for(*length, static_cast<std::int64_t>(block_bytes));
  // The announced blocks must fit after head; bytes beyond them in the file are not checked.
  if (head + static_cast<std::uint64_t>(layout_.block_count) * block_bytes > file_size) {
    report_truncated();
    return Outcome::failed(Failure::truncated);
  }
  return Outcome::done();
}

Outcome StreamDecipher::put_blocks(PlainSink& sink, std::int64_t first_block, std::size_t count) {
  const auto block_size = static_cast<std::int64_t>(key_.block_bytes());
  const std::int64_t total = block_size * static_cast<std::int64_t>(count);
  // skip counts this batch's bytes that lie before data_start. With block 64 and data_start 100:
  // block 0 alone skips all 64 bytes; a batch of blocks 1-3 (192 bytes) skips 36. Later batches
  // skip 0.
  const std::int64_t skip = std::clamp<std::int64_t>(layout_.data_start - first_block * block_size, 0, total);
  if (sink.put(plain_.data() + skip, static_cast<std::size_t>(total - skip))) return Outcome::done();
  return sink.failure();
}

namespace {

// The output file as a sink, with the message of a failed write.
class OutputSink : public PlainSink {
 public:
  explicit OutputSink(AtomicOutput& output) : output_(output) {}
  // Forwards to the output, printing the write error message on failure.
  bool put(const byte* data, std::size_t size) override {
    if (output_.write(data, size)) return true;
    report_write_error();
    return false;
  }
  Outcome failure() const override { return output_.failure(); }

 private:
  AtomicOutput& output_;
};

}  // namespace

Outcome open_for_proof(InputFile& cipher, const std::string& cipher_path, InputFile& plain,
                       const std::string& plain_path) {
  // The cipher file is opened first, so its failure is reported when both fail.
  if (!cipher.open(cipher_path)) return cipher.failure();
  if (!plain.open(plain_path)) return plain.failure();
  cipher.forget_cached_pages();
  plain.forget_cached_pages();
  return Outcome::done();
}

ComparingSink::ComparingSink(InputFile& expected) : expected_(expected), buffer_(file_chunk_size) {}

// The bytes are compared in chunks of at most the buffer's size. A short read or a differing chunk
// fails at once.
bool ComparingSink::put(const byte* data, std::size_t size) {
  while (size > 0) {
    const std::size_t take = std::min(size, buffer_.size());
    if (expected_.read(buffer_.data(), take) != take || std::memcmp(buffer_.data(), data, take) != 0) return fail();
    data += take;
    size -= take;
  }
  return true;
}

Outcome ComparingSink::finish() {
  byte extra = 0;
  // Any further byte means expected is longer than the deciphered bytes. failed() catches a read
  // error at the end.
  if (expected_.read(&extra, 1) != 0 || expected_.failed()) fail();
  return failure_;
}

bool ComparingSink::fail() {
  // A read error of expected keeps its own outcome; anything else is a mismatch.
  failure_ = expected_.failed() ? expected_.failure() : Outcome::failed(Failure::readback_mismatch);
  return false;
}

Outcome StreamDecipher::compare_plain(std::uint64_t file_size, std::uint64_t head, InputFile& expected) {
  const Outcome header = read_header(file_size, head);
  // A header that does not read, or blocks that are not all there, count as a mismatch. Read
  // errors pass through unchanged.
  if (header.failure == Failure::wrong_key || header.failure == Failure::truncated) {
    return Outcome::failed(Failure::readback_mismatch);
  }
  if (!header.ok()) return header;
  ComparingSink comparison(expected);
  // No progress callback for a comparison.
  if (Outcome compared = put_plain(comparison, {}); !compared.ok()) return compared;
  return comparison.finish();
}

Outcome StreamDecipher::write_plain(AtomicOutput& output, const ProgressFn& progress) {
  OutputSink sink(output);
  return put_plain(sink, progress);
}

Outcome StreamDecipher::put_plain(PlainSink& sink, const ProgressFn& progress) {
  const std::size_t block_bytes = key_.block_bytes();
  const auto block_size = static_cast<std::int64_t>(block_bytes);
  // plain_ still holds block 0 as deciphered by read_header, so nothing may touch plain_ between
  // the two calls.
  if (Outcome first = put_blocks(sink, 0, 1); !first.ok()) return first;
  if (cancelled(progress, layout_, 1, block_size)) return Outcome::failed(Failure::cancelled);
  // cipher_ still holds the first cipher block from read_header; it seeds the chain for block 1.
  std::memcpy(previous_.data(), cipher_.data(), block_bytes);
  for (std::int64_t next = 1; next < layout_.block_count;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(blocks_per_batch, layout_.block_count - next));
    // A batch must arrive whole; read_header already checked that the file is long enough.
    if (reader_.read(cipher_.data(), count * block_bytes) != count * block_bytes) {
      report_read_error();
      return reader_.shortfall();
    }
    // cipher_ and plain_ are different arrays, so chained XORs read intact cipher blocks.
    transform_shared(pool_, key_, cipher_.data(), plain_.data(), count, previous_.data(), format_.chained);
    // The last cipher block is saved before the next read overwrites cipher_.
    std::memcpy(previous_.data(), cipher_.data() + (count - 1) * block_bytes, block_bytes);
    if (Outcome written = put_blocks(sink, next, count); !written.ok()) return written;
    next += static_cast<std::int64_t>(count);
    if (cancelled(progress, layout_, next, block_size)) return Outcome::failed(Failure::cancelled);
  }
  return Outcome::done();
}

}  // namespace mites
