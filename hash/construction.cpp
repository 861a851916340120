#include "hash/construction.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/news.h"
#include "common/translate.h"
#include "mix/keyed.h"

namespace mites {

namespace {

// Hands out the file block by block from large reads.
class BlockReader {
 public:
  BlockReader(InputFile& input, std::uint64_t length) : input_(input), remaining_(length) {}

  // Fills block with want bytes; a short read is reported, the missing bytes
  // are zero and short_read() tells the construction to stop.
  std::size_t read(byte* block, std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
      if (offset_ == filled_ && !refill()) break;
      std::size_t take = std::min(want - got, filled_ - offset_);
      std::memcpy(block + got, buffer_.data() + offset_, take);
      offset_ += take;
      got += take;
    }
    if (got < want) {
      std::memset(block + got, 0, want - got);
      shownews(tr("Error reading File 8-O"));
      short_read_ = true;
    }
    return got;
  }

  bool short_read() const { return short_read_; }

  std::uint64_t consumed() const { return consumed_; }

 private:
  bool refill() {
    if (remaining_ == 0) return false;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
    filled_ = input_.read(buffer_.data(), want);
    offset_ = 0;
    remaining_ -= filled_;
    consumed_ += filled_;
    if (filled_ < want) remaining_ = 0;  // the file ended early or failed: no more reads
    return filled_ > 0;
  }

  InputFile& input_;
  std::uint64_t remaining_;
  std::uint64_t consumed_ = 0;
  std::vector<byte> buffer_ = std::vector<byte>(file_chunk_size);
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
  bool short_read_ = false;
};

// Repeats the m bytes read through the rest of the block, each XOR its position.
void fill_first_block(byte* block, std::size_t m, std::size_t n) {
  if (m == 0) return;
  for (std::size_t i = m; i < n; ++i) block[i] = static_cast<byte>(block[i % m] ^ (i & 0xff));
}

void report_pass_failure() { shownews(tr("Unknown Error in Hashing")); }

class Construction {
 public:
  explicit Construction(const HashParameters& parameters)
      : p_(parameters), n_(static_cast<std::size_t>(parameters.block_length)), a_(n_), b_(n_), key_(n_) {}

  // Alternating keyless passes from a_ on; returns the block holding the result.
  byte* keyless_passes(int passes) {
    byte* source = a_.data();
    byte* destination = b_.data();
    for (int pass = 0; pass < passes; ++pass) {
      bool mixed = p_.keyless == HashParameters::Keyless::bytmixit
                       ? bytmixit(p_.block_length, source, destination, p_.keyless_iterations)
                       : bytmixpair(p_.block_length, source, destination, p_.keyless_iterations);
      if (!mixed) report_pass_failure();
      std::swap(source, destination);
    }
    return source;
  }

  // Alternating keyed passes from block on, keyed with the chaining value; returns the result.
  // The key block depends on the chaining value alone, so it is made once for all passes.
  byte* keyed_passes(byte* block, int passes) {
    byte* source = block;
    byte* destination = block == a_.data() ? b_.data() : a_.data();
    std::optional<SecretBytes> keyblock = kbytmixh_keyblock(p_.block_length, p_.block_length, key_.data());
    for (int pass = 0; pass < passes; ++pass) {
      if (!keyblock || !kbytmixh(p_.block_length, source, destination, *keyblock, p_.keyed_iterations)) {
        report_pass_failure();
      }
      std::swap(source, destination);
    }
    return source;
  }

  byte* first() { return a_.data(); }
  void chain(const byte* result) { std::memcpy(key_.data(), result, n_); }
  SecretBytes digest(const byte* result) const { return SecretBytes(result, n_); }

 private:
  const HashParameters& p_;
  std::size_t n_;
  SecretBytes a_, b_, key_;
};

}  // namespace

std::optional<SecretBytes> hash_construction(InputFile& input, std::uint64_t length,
                                             const HashParameters& parameters, const ProgressFn& progress) {
  if (length == 0 || parameters.block_length < 1) return std::nullopt;  // no byte to fill a block from
  const auto n = static_cast<std::uint64_t>(parameters.block_length);
  const std::uint64_t count = length / n + (length % n != 0 ? 1 : 0);
  const std::uint64_t first_length = length - n * (count - 1);
  Construction construction(parameters);
  BlockReader reader(input, length);

  if (count <= 1) shownews(tr("warning!!\n File is too small!!\npatching necessary"));
  std::size_t got = reader.read(construction.first(), static_cast<std::size_t>(first_length));
  // a digest of bytes that were never read is no digest of the file
  if (reader.short_read()) return std::nullopt;
  fill_first_block(construction.first(), got, static_cast<std::size_t>(n));
  byte* result = construction.keyless_passes(count <= 1 ? parameters.short_passes : parameters.first_block_passes);
  if (count <= 1) return construction.digest(result);

  construction.chain(result);
  for (std::uint64_t block = 1; block < count; ++block) {
    reader.read(result, static_cast<std::size_t>(n));
    if (reader.short_read()) return std::nullopt;
    int passes = block + 1 == count ? parameters.final_keyed_passes : parameters.keyed_passes;
    result = construction.keyed_passes(result, passes);
    construction.chain(result);
    if (progress && block % 1024 == 0 && !progress(reader.consumed(), length)) return std::nullopt;
  }
  if (progress && !progress(length, length)) return std::nullopt;
  return construction.digest(result);
}

Result<std::uint64_t> open_for_hashing(InputFile& input, const std::string& path, const HashFileTexts& texts) {
  if (!input.open(path)) {
    shownews(tr(texts.not_opened));
    return Result<std::uint64_t>(input.failure());
  }
  std::optional<std::uint64_t> measured = input.size();
  if (!measured) {
    shownews(tr("Error reading File 8-O"));
    return Result<std::uint64_t>(Outcome::failed(Failure::read_error, errno));
  }
  if (*measured == 0) {
    shownews(tr(texts.empty));
    return Failed(Failure::empty_file);
  }
  return *measured;
}

Result<SecretBytes> digest_opened_file(InputFile& input, std::uint64_t length, const HashParameters& parameters,
                                       const ProgressFn& progress) {
  bool stopped = false;
  ProgressFn watched;
  if (progress) {
    watched = [&](std::uint64_t done, std::uint64_t total) {
      stopped = !progress(done, total);
      return !stopped;
    };
  }
  std::optional<SecretBytes> digest = hash_construction(input, length, parameters, watched);
  if (digest) return std::move(*digest);
  if (stopped) return Failed(Failure::cancelled);
  return Result<SecretBytes>(input.shortfall());
}

}  // namespace mites
