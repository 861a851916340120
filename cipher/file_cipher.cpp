/*
 * Enciphers and deciphers single files with the block-stream engine and checks that an enciphered
 * file deciphers to a given plain file. Each entry point stretches the key, opens the input,
 * builds a FeistelSetup and a StreamFormat, and hands the blocks to encipher_stream or
 * StreamDecipher; only a fully successful run commits the output. Deciphering negates rounds after
 * cutting it to a signed byte, and it tests the header before the output is opened. The public
 * functions run inside guard_engine, and encfile and decfile reduce the outcome to a bool.
 */
#include "cipher/file_cipher.h"

#include <cerrno>
#include <optional>

#include "cipher/block_stream.h"
#include "cipher/stream_layout.h"
#include "common/key_quality.h"
#include "common/news.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "mix/keyed.h"

namespace mites {

namespace {

// The stretched key every Feistel round receives beside the raw key; none
// (with a message) for an empty key, which cannot be stretched.
std::optional<SecretBytes> stretch_key(const byte* key, std::int32_t klen, std::int32_t half) {
  if (key == nullptr || klen <= 0) {
    shownews(tr(empty_key_refusal));
    return std::nullopt;
  }
  return bytmixmalloc(klen, key, 6, half);
}

// Only chained == 1 chains, and this format never has the zero byte.
StreamFormat c3_format(std::int32_t chained) { return {c3_header_tag, false, chained == 1}; }

Outcome encipher_c3(const std::string& path, const byte* key, std::int32_t klen, int rounds, std::int32_t mixcount,
                    std::int32_t half, std::int32_t chained, const OutputRules& job) {
  // half <= 25 is refused before any file is touched, so blocks are at least 52 bytes.
  if (half <= 25) return Outcome::failed(Failure::other);
  const std::optional<SecretBytes> stretched = stretch_key(key, klen, half);
  if (!stretched) return Outcome::failed(Failure::empty_key);
  InputFile input;
  if (!input.open(path)) return input.failure();
  AtomicOutput output;
  // The output is opened only after the input, so a missing input creates no output.
  if (!open_output(output, encfile_output(path), job)) return output.failure();
  output.keep_attributes_of(input.attributes());
  // slen is given as half, the same value handed to bytmixmalloc when stretching the key.
  const FeistelSetup feistel{half, klen, key, rounds, mixcount, half, stretched->data()};
  const Outcome blocks = encipher_stream(input, output, c3_format(chained), feistel, nullptr, 0, job.progress);
  // The output is committed only after every block was written.
  return blocks.ok() ? commit_output(output) : blocks;
}

Outcome decipher_c3(const std::string& path, const byte* key, std::int32_t klen, int rounds, std::int32_t mixcount,
                    std::int32_t half, std::int32_t chained, const OutputRules& job) {
  // Paths shorter than 3 characters are refused, since decfile_output drops the last three.
  if (half <= 25 || path.size() < 3) return Outcome::failed(Failure::other);
  const std::optional<SecretBytes> stretched = stretch_key(key, klen, half);
  if (!stretched) return Outcome::failed(Failure::empty_key);
  InputFile input;
  if (!input.open(path)) return input.failure();
  const Result<std::uint64_t> size = measure_input(input);
  if (!size) return size.outcome();
  StreamReader reader(input);
  // Rounds 4 become -4, which dofeistel reads as deciphering with four rounds.
  const int deciphering = -static_cast<std::int8_t>(rounds);
  StreamDecipher stream(reader, c3_format(chained), {half, klen, key, deciphering, mixcount, half, stretched->data()});
  // The header is tested before the output is opened, so a wrong key or a truncated file creates
  // no output file. head is 0 because this file has no key record.
  if (Outcome header = stream.read_header(*size, 0); !header.ok()) return header;
  AtomicOutput output;
  if (!open_output(output, decfile_output(path), job)) return output.failure();
  output.keep_attributes_of(input.attributes());
  const Outcome blocks = stream.write_plain(output, job.progress);
  return blocks.ok() ? commit_output(output) : blocks;
}

Outcome compare_deciphered(const std::string& cipher_path, const std::string& plain_path, const byte* key,
                           std::int32_t klen, int rounds, std::int32_t mixcount, std::int32_t half,
                           std::int32_t chained) {
  const std::optional<SecretBytes> stretched = stretch_key(key, klen, half);
  if (!stretched) return Outcome::failed(Failure::empty_key);
  InputFile cipher, plain;
  if (Outcome opened = open_for_proof(cipher, cipher_path, plain, plain_path); !opened.ok()) return opened;
  const Result<std::uint64_t> size = measure_input(cipher);
  if (!size) return size.outcome();
  StreamReader reader(cipher);
  const int deciphering = -static_cast<std::int8_t>(rounds);
  StreamDecipher stream(reader, c3_format(chained), {half, klen, key, deciphering, mixcount, half, stretched->data()});
  // head is 0 here too; the comparison starts at the first byte of the plain file.
  return stream.compare_plain(*size, 0, plain);
}

}  // namespace

Outcome check_deciphers_to(const std::string& cipher_path, const std::string& plain_path, const byte* key,
                           std::int32_t klen, const CipherSettings& settings) {
  return guard_engine([&] {
    return compare_deciphered(cipher_path, plain_path, key, klen, settings.rounds, settings.mixcount, settings.half,
                              settings.chained);
  });
}

Outcome check_enciphered_length(const std::string& path, std::int32_t half) {
  InputFile input;
  if (!input.open(path)) return input.failure();
  const std::optional<std::uint64_t> size = input.size();
  // A size that cannot be read counts as an input that cannot be opened, with errno.
  if (!size) return Outcome::failed(Failure::cannot_open_input, errno);
  const auto block = static_cast<std::uint64_t>(2 * half);
  // With half 32 the block is 64 bytes: 640 bytes pass, while 650 or 0 bytes give not_enciphered.
  if (*size == 0 || *size % block != 0) return Outcome::failed(Failure::not_enciphered);
  return Outcome::done();
}

std::uint64_t enciphered_length(std::uint64_t plain_length, std::int32_t half) {
  const std::int64_t block = 2 * static_cast<std::int64_t>(half);
  // Whole blocks only, so the result is always a multiple of 2 * half.
  return static_cast<std::uint64_t>(layout_for(static_cast<std::int64_t>(plain_length), block).block_count * block);
}

bool open_output(AtomicOutput& output, const std::string& name, const OutputRules& job) {
  // A stream number >= 0 takes the place of a named file; otherwise job.output, when set,
  // overrides name.
  if (job.stream >= 0) return output.open_stream(job.stream);
  return output.open(job.output.empty() ? name : job.output, job.replace);
}

std::string encfile_output(const std::string& path) { return path + std::string(enciphered_suffix); }

std::string decfile_output(const std::string& path) {
  // Any name of n >= 3 characters loses its last three ("a.dat" gives "a."); shorter names give an
  // empty string.
  return path.size() >= 3 ? path.substr(0, path.size() - 3) : std::string();
}

Outcome encipher_file(const std::string& path, const byte* key, std::int32_t klen, const CipherSettings& settings,
                      const OutputRules& job) {
  return guard_engine([&] {
    return encipher_c3(path, key, klen, settings.rounds, settings.mixcount, settings.half, settings.chained, job);
  });
}

Outcome decipher_file(const std::string& path, const byte* key, std::int32_t klen, const CipherSettings& settings,
                      const OutputRules& job) {
  return guard_engine([&] {
    return decipher_c3(path, key, klen, settings.rounds, settings.mixcount, settings.half, settings.chained, job);
  });
}

bool encfile(const std::string& path, const byte* key, std::int32_t klen, int rounds,
             std::int32_t mixcount, std::int32_t half, std::int32_t chained,
             const ProgressFn& progress) {
  const CipherSettings settings{rounds, mixcount, half, chained};
  // Existing outputs may be replaced; the bool keeps only whether the whole job succeeded.
  return encipher_file(path, key, klen, settings, OutputRules{progress, Replace::allowed}).ok();
}

bool decfile(const std::string& path, const byte* key, std::int32_t klen, int rounds,
             std::int32_t mixcount, std::int32_t half, std::int32_t chained,
             const ProgressFn& progress) {
  const CipherSettings settings{rounds, mixcount, half, chained};
  return decipher_file(path, key, klen, settings, OutputRules{progress, Replace::allowed}).ok();
}

}  // namespace mites
