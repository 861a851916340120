// The block-stream engine under the file cipher ("_c3") and the hybrid file
// cipher ("_rsa"). Both turn a plain stream into Feistel blocks of
// 2 * half bytes: the header tag, the plain length L in decimal and a space,
// in the hybrid stream a zero byte, random filler, then the L bytes of the
// file so that they end exactly at the end of the last block. The file cipher
// chains its blocks (each plain block is XORed with the cipher block before
// it); the hybrid file puts a key record ahead of its blocks.
//
// Independent blocks (every block when deciphering; every block of an
// unchained stream) are transformed in batches shared among the threads of
// one worker pool per stream. Memory stays a few batches, whatever the size.
// The engine shows the same messages for both ciphers; the callers commit the
// output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cipher/stream_layout.h"
#include "common/files.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/result.h"
#include "common/wipe.h"
#include "common/worker_pool.h"
#include "mix/bytes.h"

namespace mites {

// What tells the two plain streams apart.
struct StreamFormat {
  const char* tag;         // four bytes: "si3:" or "siz:"
  bool zero_after_header;  // a zero byte between header and filler
  bool chained;
};

// The whole Feistel set-up of a stream, the same for every block: the key, its
// stretched form, the rounds and the mix count. rounds goes to
// dofeistel unchanged (> 0 enciphers, < 0 deciphers).
struct FeistelSetup {
  std::int32_t half;
  std::int32_t klen;
  const byte* kraw;
  int rounds;
  std::int32_t mixcount;
  std::int32_t slen;
  const byte* skey;  // none with slen 0

  std::size_t block_bytes() const { return 2 * static_cast<std::size_t>(half); }
  // Transforms count blocks stored back to back; in and out are the same
  // array or do not overlap. Prints "Error in dofeistel" when dofeistel
  // fails, and out then holds what it left.
  void transform(const byte* in, byte* out, std::size_t count) const;
};

// Reads a file front to back through one buffer, with one byte of look-ahead.
class StreamReader {
 public:
  explicit StreamReader(InputFile& input) : input_(input), buffer_(file_chunk_size) {}

  std::optional<byte> peek();
  std::optional<byte> next();
  // Reads up to size bytes; fewer only at the end of the file or on an error.
  std::size_t read(byte* out, std::size_t size);
  bool failed() const { return input_.failed(); }
  // Why a read fell short: the read error, or read_error when the file ended.
  Outcome shortfall() const { return input_.shortfall(); }

 private:
  bool refill();

  InputFile& input_;
  SecretBytes buffer_;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
};

// The input's length; else read_error (with errno when the system gave one),
// after "Error reading file: nothing written". A length too large for the
// stream's positions counts as unmeasurable.
Result<std::uint64_t> measure_input(InputFile& input);

// The plain length of a decipherable header: tag, optional white space,
// optional sign, digits. None for anything else, a negative length or one
// too large to be real.
std::optional<std::int64_t> parse_stream_header(const byte* block, std::size_t size, const char* tag);

// Measures input, writes head (a key record, may be empty) and then the
// cipher blocks of the input's plain stream to output; key.rounds must
// encipher. On failure after its message: read_error (unmeasurable, short
// read), write_error, other (no random filler), cancelled when progress said
// stop. The output is not committed either way.
Outcome encipher_stream(InputFile& input, AtomicOutput& output, const StreamFormat& format, const FeistelSetup& key,
                        const byte* head, std::size_t head_size, const ProgressFn& progress);

// Where deciphered bytes go: a file being written, or a comparison with a
// file on disk.
class PlainSink {
 public:
  virtual ~PlainSink() = default;
  // Takes the next size bytes; false once it cannot (after its message, if
  // it has one), and failure() then says why.
  virtual bool put(const byte* data, std::size_t size) = 0;
  virtual Outcome failure() const = 0;
};

// Opens the enciphered and the plain file of a proof that one deciphers to
// the other, their cached pages dropped so that both are read from the disk.
// The failure of the first that cannot be opened; done otherwise.
Outcome open_for_proof(InputFile& cipher, const std::string& cipher_path, InputFile& plain,
                       const std::string& plain_path);

// Compares deciphered bytes with a file as they come, without keeping
// either: put fails (readback_mismatch, or the file's read error) at the
// first byte that differs or is missing.
class ComparingSink : public PlainSink {
 public:
  explicit ComparingSink(InputFile& expected);
  bool put(const byte* data, std::size_t size) override;
  Outcome failure() const override { return failure_; }
  // After the last put: the file must end where the deciphered bytes did.
  Outcome finish();

 private:
  bool fail();

  InputFile& expected_;
  SecretBytes buffer_;
  Outcome failure_;
};

// Deciphers a stream of cipher blocks in two steps, so that a caller may
// open its output before the header test or only after it.
class StreamDecipher {
 public:
  // reader stands at the first cipher block; key.rounds must decipher.
  StreamDecipher(StreamReader& reader, const StreamFormat& format, const FeistelSetup& key);

  // Reads and deciphers the first block (bytes past the end read as 0xff)
  // and tests its header. The blocks it announces, after head bytes, must
  // lie within file_size. Fails after its message: read_error, wrong_key
  // ("Could not decipher file"), truncated.
  Outcome read_header(std::uint64_t file_size, std::uint64_t head);

  // After read_header: writes the plain file's bytes to output, telling
  // progress after the first block and after every batch. Fails after its
  // message: read_error (a short read), write_error; cancelled. The output
  // is not committed either way.
  Outcome write_plain(AtomicOutput& output, const ProgressFn& progress);
  // The same for any sink: its failure ends the work.
  Outcome put_plain(PlainSink& sink, const ProgressFn& progress);

  // Instead of read_header and write_plain: whether the stream deciphers to
  // exactly the bytes of expected (read from its current position to its
  // end). A header that no longer reads, or announces more than file_size
  // holds, counts as a mismatch (readback_mismatch); a read error is itself.
  Outcome compare_plain(std::uint64_t file_size, std::uint64_t head, InputFile& expected);

 private:
  Outcome put_blocks(PlainSink& sink, std::int64_t first_block, std::size_t count);

  StreamReader& reader_;
  StreamFormat format_;
  FeistelSetup key_;
  StreamLayout layout_;
  SecretBytes cipher_;
  SecretBytes plain_;
  SecretBytes previous_;
  WorkerPool pool_;
};

}  // namespace mites
