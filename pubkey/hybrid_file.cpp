#include "pubkey/hybrid_file.h"

#include <algorithm>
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
#include "longnum/numtheory.h"
#include "pubkey/hybrid_reading.h"
#include "pubkey/startup_objects.h"

namespace mites {

namespace {

using hybrid_detail::ByteSource;
using hybrid_detail::KeyRecord;
using hybrid_detail::parse_header;
using hybrid_detail::read_key_record;

// Blocks read, transformed and written together.
constexpr std::size_t blocks_per_batch = 512;
// The longest key a Feistel round can take beside its half block.
constexpr std::int32_t longest_file_key = 65536;

void report_undecipherable() { shownews(tr("Could not decipher file")); }

// v := v^exponent modulo n, through the residues modulo p and q for a key set
// tested through them.
void raise(longnumber& v, keyset& key, longnumber& exponent) {
  if (key.state == 3) {
    crtkey residues;
    crtsetup(residues, v, key.p, key.q);
    crtpow(residues, exponent);
    crtjoin(residues, v);
  } else {
    powmod(v, exponent, key.n);
  }
}

// The Feistel transform of the hybrid file: the file key as the raw key, no
// stretched key. Blocks are independent, so a batch is shared among threads.
struct FileKeyFeistel {
  const SecretBytes& filekey;
  int rounds;
  std::int32_t mixcount;
  std::int32_t half;

  std::size_t block_bytes() const { return 2 * static_cast<std::size_t>(half); }

  void transform(byte* block) const {
    if (!dofeistel(2 * half, static_cast<std::int32_t>(filekey.size()), block, block, filekey.data(), rounds,
                   mixcount, 0, nullptr)) {
      std::puts("Error in dofeistel");
    }
  }

  void transform_batch(byte* blocks, std::size_t count) const {
    auto work = [&](std::size_t first, std::size_t last) {
      for (std::size_t b = first; b < last; ++b) transform(blocks + b * block_bytes());
    };
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    threads = std::min(threads, count / 8 + 1);
    const std::size_t share = count / threads;
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
      helpers.emplace_back(work, t * share, t + 1 == threads ? count : (t + 1) * share);
    }
    work(0, threads == 1 ? count : share);
    for (std::thread& helper : helpers) helper.join();
  }
};

// Lays the stream bytes of the plain blocks: header, zero byte, filler, then file bytes.
class PlainStream {
 public:
  PlainStream(const StreamLayout& layout, InputFile& input, const byte* filler)
      : layout_(layout), input_(input), filler_(filler) {
    std::snprintf(header_, sizeof header_, "siz:%lld ", static_cast<long long>(layout.length));
    header_length_ = static_cast<std::int64_t>(std::strlen(header_));
  }

  // Fills block (size bytes) with stream bytes from position on; false on a short read.
  bool fill(byte* block, std::int64_t size, std::int64_t position) {
    std::int64_t i = 0;
    for (; i < size && position + i < layout_.data_start; ++i) {
      const std::int64_t p = position + i;
      if (p < header_length_) {
        block[i] = static_cast<byte>(header_[p]);
      } else {
        block[i] = p == header_length_ ? 0 : filler_[p - header_length_ - 1];
      }
    }
    const auto wanted = static_cast<std::size_t>(size - i);
    return input_.read(block + i, wanted) == wanted;
  }

 private:
  const StreamLayout& layout_;
  InputFile& input_;
  const byte* filler_;
  char header_[32] = {};
  std::int64_t header_length_ = 0;
};

bool write_key_record(AtomicOutput& output, const longnumber& protected_key) {
  char record[32];
  const int length = std::snprintf(record, sizeof record, "rsa: %d :", static_cast<int>(protected_key.size));
  return output.write(reinterpret_cast<const byte*>(record), static_cast<std::size_t>(length)) &&
         output.write(protected_key.buf, protected_key.size);
}

// The protected file-key value m bytes long, raised to d: the file key is its
// lowest blosiz bytes (bytes above the value count as zero).
SecretBytes recover_file_key(const SecretBytes& protected_bytes, keyset& key) {
  longnumber v;
  v.frombytes(protected_bytes.data(), static_cast<std::int32_t>(protected_bytes.size()));
  raise(v, key, key.d);
  SecretBytes filekey(static_cast<std::size_t>(key.blosiz));
  const std::size_t present = std::min<std::size_t>(v.size, filekey.size());
  std::memcpy(filekey.data(), v.buf, present);
  return filekey;
}

// Writes the stream bytes of count plain blocks, from stream position
// first_block * B on, that belong to the plain file.
bool write_plain(AtomicOutput& output, const StreamLayout& layout, const byte* blocks, std::int64_t first_block,
                 std::size_t count, std::int64_t block_size) {
  const std::int64_t start = first_block * block_size;
  const std::int64_t total = block_size * static_cast<std::int64_t>(count);
  const std::int64_t skip = std::clamp<std::int64_t>(layout.data_start - start, 0, total);
  return output.write(blocks + skip, static_cast<std::size_t>(total - skip));
}

// The plain bytes done after the blocks before next, for the progress callback.
bool cancelled(const FileJob& job, const StreamLayout& layout, std::int64_t next, std::int64_t block_size) {
  if (!job.progress) return false;
  const std::int64_t done = std::clamp<std::int64_t>(next * block_size - layout.data_start, 0, layout.length);
  return !job.progress(static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(layout.length));
}

Outcome encipher_blocks(InputFile& input, AtomicOutput& output, const StreamLayout& layout,
                        const FileKeyFeistel& feistel, const FileJob& job) {
  const std::size_t block_bytes = feistel.block_bytes();
  const auto block_size = static_cast<std::int64_t>(block_bytes);
  std::vector<byte> filler(static_cast<std::size_t>(layout.data_start));
  if (!os_random_bytes(filler.data(), filler.size())) {
    shownews(tr("no random numbers from the operating system"));
    return Outcome::failed(Failure::other);
  }
  PlainStream stream(layout, input, filler.data());
  SecretBytes batch(block_bytes * blocks_per_batch);
  for (std::int64_t next = 0; next < layout.block_count;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(blocks_per_batch, layout.block_count - next));
    if (!stream.fill(batch.data(), block_size * static_cast<std::int64_t>(count), next * block_size)) {
      report_read_error();
      return input.shortfall();
    }
    feistel.transform_batch(batch.data(), count);
    if (!output.write(batch.data(), count * block_bytes)) {
      report_write_error();
      return output.failure();
    }
    next += static_cast<std::int64_t>(count);
    if (cancelled(job, layout, next, block_size)) return Outcome::failed(Failure::cancelled);
  }
  return Outcome::done();
}

Outcome decipher_blocks(ByteSource& source, InputFile& input, AtomicOutput& output, const StreamLayout& layout,
                        const FileKeyFeistel& feistel, SecretBytes& batch, const FileJob& job) {
  const std::size_t block_bytes = feistel.block_bytes();
  const auto block_size = static_cast<std::int64_t>(block_bytes);
  for (std::int64_t next = 1; next < layout.block_count;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(blocks_per_batch, layout.block_count - next));
    if (source.read(batch.data(), count * block_bytes) != count * block_bytes) {
      report_read_error();
      return input.shortfall();
    }
    feistel.transform_batch(batch.data(), count);
    if (!write_plain(output, layout, batch.data(), next, count, block_size)) {
      report_write_error();
      return output.failure();
    }
    next += static_cast<std::int64_t>(count);
    if (cancelled(job, layout, next, block_size)) return Outcome::failed(Failure::cancelled);
  }
  return Outcome::done();
}

// The key set checks of rsaencfile; false after the messages.
bool usable_for_enciphering(keyset& key) {
  if (key.state < 1 || key.state > 3) {
    shownews(tr("warning!\n unable to rsa-decipher \n with incomplete keyset!"));
    if (key.state == 0) shownews(tr("warning , untested keyset!"));
    return false;
  }
  // A file key of more bytes than n allows may come out of the RSA step
  // reduced modulo n: nobody could decipher the file.
  if (key.blosiz < 1 || key.blosiz > largest_block_length(key.n)) {
    shownews(tr("blosiz does not fit the modulus: \n the file key would not survive, nothing enciphered"));
    return false;
  }
  return true;
}

Outcome encipher_hybrid(const std::string& path, const std::string& output_path, keyset& key, int rounds,
                        std::int32_t mixcount, std::int32_t half, const FileJob& job,
                        std::optional<std::size_t> path_limit) {
  if (!usable_for_enciphering(key)) return Outcome::failed(Failure::other);
  std::optional<SecretBytes> filekey = drawfilekey(key.blosiz);
  if (!filekey) return Outcome::failed(Failure::other);
  longnumber protected_key;
  protected_key.frombytes(filekey->data(), key.blosiz);
  raise(protected_key, key, key.e);
  protected_key.trimnum();

  if (half <= 25) return Outcome::failed(Failure::other);
  if (path_limit && path.size() > *path_limit) return Outcome::failed(Failure::path_too_long);
  InputFile input;
  if (!input.open(path)) return input.failure();
  AtomicOutput output;
  if (!output.open(output_path, job.replace)) return output.failure();
  std::optional<std::uint64_t> size = input.size();
  if (!size || *size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 2)) {
    report_read_error();
    return Outcome::failed(Failure::read_error);
  }
  if (!write_key_record(output, protected_key)) {
    report_write_error();
    return output.failure();
  }
  const StreamLayout layout = layout_for(static_cast<std::int64_t>(*size), 2 * static_cast<std::int64_t>(half));
  const FileKeyFeistel feistel{*filekey, rounds, mixcount, half};
  if (Outcome blocks = encipher_blocks(input, output, layout, feistel, job); !blocks.ok()) return blocks;
  return commit_output(output);
}

Outcome decipher_hybrid(const std::string& path, const std::string& output_path, keyset& key, int rounds,
                        std::int32_t mixcount, std::int32_t half, const FileJob& job) {
  if (half <= 25) return Outcome::failed(Failure::other);
  if (key.state <= 1) {
    shownews(tr("cannot decipher, unknown private key!"));
    return Outcome::failed(Failure::other);
  }
  if (key.blosiz < 1 || key.blosiz > longest_file_key) {
    report_undecipherable();
    return Outcome::failed(Failure::other);
  }
  InputFile input;
  if (!input.open(path)) return input.failure();
  AtomicOutput output;
  if (!output.open(output_path, job.replace)) return output.failure();
  std::optional<std::uint64_t> file_size = input.size();
  if (!file_size) {
    report_read_error();
    return Outcome::failed(Failure::read_error);
  }

  // The key record and the protected key: a count no longer than the modulus
  // allows, all of it present in the file.
  ByteSource source(input);
  std::optional<KeyRecord> record = read_key_record(source);
  key.n.countlen(true);
  if (source.failed()) {
    report_read_error();
    return input.failure();
  }
  if (!record || record->count < 1 || record->count > std::uint64_t{key.n.len} + 1) {
    shownews(tr("Could not decipher file: its key record is damaged"));
    return Outcome::failed(Failure::wrong_key);
  }
  if (record->length + record->count > *file_size) {
    shownews(tr("Could not decipher file: its key record is damaged"));
    return Outcome::failed(Failure::truncated);
  }
  SecretBytes protected_bytes(record->count);
  if (source.read(protected_bytes.data(), protected_bytes.size()) != protected_bytes.size()) {
    report_read_error();
    return input.shortfall();
  }
  const SecretBytes filekey = recover_file_key(protected_bytes, key);
  const FileKeyFeistel feistel{filekey, rounds, mixcount, half};

  const std::size_t block_bytes = feistel.block_bytes();
  const auto block_size = static_cast<std::int64_t>(block_bytes);
  SecretBytes batch(block_bytes * blocks_per_batch);
  const std::size_t got = source.read(batch.data(), block_bytes);
  if (source.failed()) {
    report_read_error();
    return input.failure();
  }
  std::fill(batch.data() + got, batch.data() + block_bytes, 0xff);
  feistel.transform(batch.data());
  std::optional<std::int64_t> length = parse_header(batch.data(), block_bytes);
  if (!length) {
    report_undecipherable();
    return Outcome::failed(Failure::wrong_key);
  }
  const std::uint64_t head = record->length + record->count;
  if (static_cast<std::uint64_t>(*length) > *file_size) {
    report_truncated();
    return Outcome::failed(Failure::truncated);
  }
  const StreamLayout layout = layout_for(*length, block_size);
  if (head + static_cast<std::uint64_t>(layout.block_count * block_size) > *file_size) {
    report_truncated();
    return Outcome::failed(Failure::truncated);
  }

  if (!write_plain(output, layout, batch.data(), 0, 1, block_size)) {
    report_write_error();
    return output.failure();
  }
  if (cancelled(job, layout, 1, block_size)) return Outcome::failed(Failure::cancelled);
  if (Outcome blocks = decipher_blocks(source, input, output, layout, feistel, batch, job); !blocks.ok()) {
    return blocks;
  }
  return commit_output(output);
}

}  // namespace

std::string rsaencfile_output(const std::string& path) { return path + "_rsa"; }

std::string rsadecfile_output(const std::string& path) {
  return path.size() >= 3 ? path.substr(0, path.size() - 3) + "p" : std::string();
}

Outcome rsa_encipher_file(const std::string& path, const std::string& output, keyset& key, int rounds,
                          std::int32_t mixcount, std::int32_t half, const FileJob& job) {
  return guard_engine([&] { return encipher_hybrid(path, output, key, rounds, mixcount, half, job, std::nullopt); });
}

Outcome rsa_decipher_file(const std::string& path, const std::string& output, keyset& key, int rounds,
                          std::int32_t mixcount, std::int32_t half, const FileJob& job) {
  return guard_engine([&] { return decipher_hybrid(path, output, key, rounds, mixcount, half, job); });
}

bool rsaencfile(const std::string& path, keyset& key, int rounds, std::int32_t mixcount, std::int32_t half) {
  return guard_engine([&] {
           return encipher_hybrid(path, rsaencfile_output(path), key, rounds, mixcount, half, FileJob{},
                                  rsaencfile_max_path);
         })
      .ok();
}

bool rsadecfile(const std::string& path, keyset& key, int rounds, std::int32_t mixcount, std::int32_t half) {
  // A name too short for the output rule is refused silently, after the
  // half and state refusals, as it always was.
  if (path.size() < 3 && half > 25 && key.state > 1) return false;
  return rsa_decipher_file(path, rsadecfile_output(path), key, rounds, mixcount, half, FileJob{}).ok();
}

}  // namespace mites
