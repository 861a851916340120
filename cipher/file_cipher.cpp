#include "cipher/file_cipher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/feistel.h"
#include "cipher/stream_layout.h"
#include "common/files.h"
#include "common/news.h"
#include "common/random.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "mix/keyed.h"

namespace mites {

namespace {

constexpr char header_tag[] = "si3:";
constexpr std::size_t header_tag_length = 4;
// Blocks handled between two progress reports and, when deciphering, per batch.
constexpr std::size_t blocks_per_batch = 512;

void report_dofeistel_failure() { std::puts("Error in dofeistel"); }

// The stretched key every Feistel round receives beside the raw key; none
// (with a message) for an empty key, which cannot be stretched.
std::optional<SecretBytes> stretch_key(const byte* key, std::int32_t klen, std::int32_t half) {
  if (key == nullptr || klen <= 0) {
    shownews(tr("The key is empty: please enter a key."));
    return std::nullopt;
  }
  return bytmixmalloc(klen, key, 6, half);
}


// The plain length of a decipherable header: "si3:", optional white space,
// optional sign, digits. None for anything else, a negative length or one
// too large to be real.
std::optional<std::int64_t> parse_header(const byte* block, std::size_t size) {
  if (size < header_tag_length || std::memcmp(block, header_tag, header_tag_length) != 0) return std::nullopt;
  std::size_t i = header_tag_length;
  while (i < size && std::isspace(block[i])) ++i;
  bool negative = false;
  if (i < size && (block[i] == '+' || block[i] == '-')) negative = block[i++] == '-';
  std::size_t first_digit = i;
  std::int64_t value = 0;
  for (; i < size && std::isdigit(block[i]); ++i) {
    int digit = block[i] - '0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == first_digit || (negative && value != 0)) return std::nullopt;
  return value;
}

bool cancelled(const ProgressFn& progress, std::int64_t done, std::int64_t total) {
  return progress && !progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total));
}

// The raw and stretched key material every block is transformed with.
struct FeistelKey {
  const byte* key;
  std::int32_t klen;
  int rounds;
  std::int32_t mixcount;
  std::int32_t half;
  const SecretBytes& stretched;

  void transform(const byte* in, byte* out, int signed_rounds) const {
    if (!dofeistel(2 * half, klen, in, out, key, signed_rounds, mixcount, half, stretched.data())) {
      report_dofeistel_failure();
    }
  }
};

// Lays the stream bytes of one plain block: header, filler, then file bytes.
class PlainStream {
 public:
  PlainStream(const StreamLayout& layout, InputFile& input, const byte* filler)
      : layout_(layout), input_(input), filler_(filler) {
    std::snprintf(header_, sizeof header_, "si3:%lld ", static_cast<long long>(layout.length));
    header_length_ = static_cast<std::int64_t>(std::strlen(header_));
  }

  // Fills block (size bytes) with stream bytes from position on; false on a short read.
  bool fill(byte* block, std::int64_t size, std::int64_t position) {
    std::int64_t i = 0;
    for (; i < size && position + i < layout_.data_start; ++i) {
      std::int64_t p = position + i;
      block[i] = p < header_length_ ? static_cast<byte>(header_[p]) : filler_[p - header_length_];
    }
    auto wanted = static_cast<std::size_t>(size - i);
    return input_.read(block + i, wanted) == wanted;
  }

 private:
  const StreamLayout& layout_;
  InputFile& input_;
  const byte* filler_;
  char header_[32] = {};
  std::int64_t header_length_ = 0;
};

}  // namespace

std::string encfile_output(const std::string& path) { return path + "_c3"; }

std::string decfile_output(const std::string& path) {
  return path.size() >= 3 ? path.substr(0, path.size() - 3) : std::string();
}

namespace {

Outcome encipher_stream(const std::string& path, const byte* key, std::int32_t klen, int rounds,
                        std::int32_t mixcount, std::int32_t half, std::int32_t chained, const FileJob& job) {
  if (half <= 25) return Outcome::failed(Failure::other);
  if (path.size() > encfile_max_path) return Outcome::failed(Failure::path_too_long);
  std::optional<SecretBytes> stretched = stretch_key(key, klen, half);
  if (!stretched) return Outcome::failed(Failure::empty_key);

  InputFile input;
  if (!input.open(path)) return input.failure();
  AtomicOutput output;
  if (!output.open(encfile_output(path), job.replace)) return output.failure();
  std::optional<std::uint64_t> size = input.size();
  if (!size) {
    report_read_error();
    return Outcome::failed(Failure::read_error, errno);
  }

  const std::int64_t block_size = 2 * static_cast<std::int64_t>(half);
  const StreamLayout layout = layout_for(static_cast<std::int64_t>(*size), block_size);
  std::vector<byte> filler(static_cast<std::size_t>(layout.data_start));
  if (!os_random_bytes(filler.data(), filler.size())) {
    shownews(tr("no random numbers from the operating system"));
    return Outcome::failed(Failure::other);
  }
  PlainStream stream(layout, input, filler.data());
  const FeistelKey feistel{key, klen, rounds, mixcount, half, *stretched};

  const auto block_bytes = static_cast<std::size_t>(block_size);
  SecretBytes plain(block_bytes), previous(block_bytes);
  SecretBytes batch(block_bytes * blocks_per_batch);
  std::size_t in_batch = 0;
  for (std::int64_t i = 0; i < layout.block_count; ++i) {
    if (!stream.fill(plain.data(), block_size, i * block_size)) {
      report_read_error();
      return input.shortfall();
    }
    if (i > 0 && chained == 1) {
      for (std::size_t k = 0; k < block_bytes; ++k) plain[k] ^= previous[k];
    }
    byte* out = batch.data() + in_batch * block_bytes;
    feistel.transform(plain.data(), out, rounds);
    std::memcpy(previous.data(), out, block_bytes);
    if (++in_batch == blocks_per_batch || i + 1 == layout.block_count) {
      if (!output.write(batch.data(), in_batch * block_bytes)) {
        report_write_error();
        return output.failure();
      }
      in_batch = 0;
      std::int64_t done = std::min(layout.length, std::max<std::int64_t>(0, (i + 1) * block_size - layout.data_start));
      if (cancelled(job.progress, done, layout.length)) return Outcome::failed(Failure::cancelled);
    }
  }
  return commit_output(output);
}

}  // namespace

namespace {

// Deciphers a batch of cipher blocks into plain blocks. With chaining, plain
// block i needs only cipher blocks i and i-1, so the batch is split among
// threads. previous is the cipher block before the batch (none for block 0).
void decipher_batch(const FeistelKey& feistel, const byte* cipher, byte* plain, std::size_t count,
                    const byte* previous, bool chained) {
  const auto block_bytes = static_cast<std::size_t>(2 * feistel.half);
  auto work = [&](std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) {
      byte* out = plain + b * block_bytes;
      feistel.transform(cipher + b * block_bytes, out, -static_cast<std::int8_t>(feistel.rounds));
      if (!chained) continue;
      const byte* before = b == 0 ? previous : cipher + (b - 1) * block_bytes;
      if (before == nullptr) continue;
      for (std::size_t k = 0; k < block_bytes; ++k) out[k] ^= before[k];
    }
  };
  std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  threads = std::min(threads, count / 8 + 1);
  std::vector<std::thread> helpers;
  std::size_t share = count / threads;
  for (std::size_t t = 1; t < threads; ++t) {
    helpers.emplace_back(work, t * share, t + 1 == threads ? count : (t + 1) * share);
  }
  work(0, share == 0 || threads == 1 ? count : share);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

namespace {

Outcome decipher_stream(const std::string& path, const byte* key, std::int32_t klen, int rounds,
                        std::int32_t mixcount, std::int32_t half, std::int32_t chained, const FileJob& job) {
  if (half <= 25 || path.size() < 3) return Outcome::failed(Failure::other);
  std::optional<SecretBytes> stretched = stretch_key(key, klen, half);
  if (!stretched) return Outcome::failed(Failure::empty_key);

  InputFile input;
  if (!input.open(path)) return input.failure();
  std::optional<std::uint64_t> file_size = input.size();
  if (!file_size) {
    report_read_error();
    return Outcome::failed(Failure::read_error, errno);
  }

  const std::int64_t block_size = 2 * static_cast<std::int64_t>(half);
  const auto block_bytes = static_cast<std::size_t>(block_size);
  const FeistelKey feistel{key, klen, rounds, mixcount, half, *stretched};
  const bool chain = chained == 1;

  SecretBytes cipher(block_bytes * blocks_per_batch), plain(block_bytes * blocks_per_batch);
  SecretBytes previous(block_bytes);
  std::size_t got = input.read(cipher.data(), block_bytes);
  if (input.failed()) {
    report_read_error();
    return input.failure();
  }
  std::fill(cipher.data() + got, cipher.data() + block_bytes, 0xff);
  feistel.transform(cipher.data(), plain.data(), -static_cast<std::int8_t>(rounds));

  std::optional<std::int64_t> length = parse_header(plain.data(), block_bytes);
  if (!length) {
    shownews(tr("Could not decipher file"));
    return Outcome::failed(Failure::wrong_key);
  }
  if (static_cast<std::uint64_t>(*length) > *file_size) {
    report_truncated();
    return Outcome::failed(Failure::truncated);
  }
  const StreamLayout layout = layout_for(*length, block_size);
  if (static_cast<std::uint64_t>(layout.block_count * block_size) > *file_size) {
    report_truncated();
    return Outcome::failed(Failure::truncated);
  }

  AtomicOutput output;
  if (!output.open(decfile_output(path), job.replace)) return output.failure();

  // Writes the stream bytes of count plain blocks that belong to the file.
  auto write_plain = [&](std::int64_t first_block, std::size_t count) {
    std::int64_t start = first_block * block_size;
    std::int64_t skip = std::clamp<std::int64_t>(layout.data_start - start, 0, block_size * static_cast<std::int64_t>(count));
    return output.write(plain.data() + skip, count * block_bytes - static_cast<std::size_t>(skip));
  };

  if (!write_plain(0, 1)) {
    report_write_error();
    return output.failure();
  }
  std::memcpy(previous.data(), cipher.data(), block_bytes);

  for (std::int64_t next = 1; next < layout.block_count;) {
    std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(blocks_per_batch, layout.block_count - next));
    if (input.read(cipher.data(), count * block_bytes) != count * block_bytes) {
      report_read_error();
      return input.shortfall();
    }
    decipher_batch(feistel, cipher.data(), plain.data(), count, previous.data(), chain);
    std::memcpy(previous.data(), cipher.data() + (count - 1) * block_bytes, block_bytes);
    if (!write_plain(next, count)) {
      report_write_error();
      return output.failure();
    }
    next += static_cast<std::int64_t>(count);
    std::int64_t done = std::min(layout.length, next * block_size - layout.data_start);
    if (cancelled(job.progress, done, layout.length)) return Outcome::failed(Failure::cancelled);
  }
  return commit_output(output);
}

}  // namespace

Outcome encipher_file(const std::string& path, const byte* key, std::int32_t klen, int rounds,
                      std::int32_t mixcount, std::int32_t half, std::int32_t chained, const FileJob& job) {
  return guard_engine([&] { return encipher_stream(path, key, klen, rounds, mixcount, half, chained, job); });
}

Outcome decipher_file(const std::string& path, const byte* key, std::int32_t klen, int rounds,
                      std::int32_t mixcount, std::int32_t half, std::int32_t chained, const FileJob& job) {
  return guard_engine([&] { return decipher_stream(path, key, klen, rounds, mixcount, half, chained, job); });
}

bool encfile(const std::string& path, const byte* key, std::int32_t klen, int rounds,
             std::int32_t mixcount, std::int32_t half, std::int32_t chained,
             const ProgressFn& progress) {
  return encipher_file(path, key, klen, rounds, mixcount, half, chained, FileJob{progress, Replace::allowed}).ok();
}

bool decfile(const std::string& path, const byte* key, std::int32_t klen, int rounds,
             std::int32_t mixcount, std::int32_t half, std::int32_t chained,
             const ProgressFn& progress) {
  return decipher_file(path, key, klen, rounds, mixcount, half, chained, FileJob{progress, Replace::allowed}).ok();
}

}  // namespace mites
