/*
 * Builds the ".sig" name and text and the hash, seal-writing and seal-checking commands on top of
 * open_for_hashing and digest_opened_file with file_hash_parameters. Each public command runs its
 * work inside guard_engine. hashmites and writesigfile reduce those results to an optional or a
 * bool. write_seal keeps a fixed order: open the file, open the output, digest, then write and
 * commit.
 */
#include "hash/file_hash.h"

#include "common/files.h"
#include "common/news.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "hash/construction.h"
#include "longnum/longnumber.h"

namespace mites {

namespace {

constexpr HashFileTexts file_hash_texts{"plaintext \n not opened error",
                                       "File is empty: \n nothing to hash, no hashtext written"};

}  // namespace

std::string sigfile_name(const std::string& path) { return path + tr(hash_suffix); }

std::string sigfile_text(const SecretBytes& digest) {
  // frombytes resizes the number to the digest's length and copies the bytes as they are, so byte
  // 0 is the least significant one, the order parse_sigfile_text rebuilds.
  longnumber number(8);
  number.frombytes(digest.data(), static_cast<std::int32_t>(digest.size()));
  std::string decimal;
  number.todecimal(decimal);
  return tr("hashing_mites_65: ") + decimal;
}

namespace {

Result<SecretBytes> digest_of_file(const std::string& path, const ProgressFn& progress) {
  InputFile input;
  const Result<std::uint64_t> length = open_for_hashing(input, path, file_hash_texts);
  if (!length) return Result<SecretBytes>(length);
  return digest_opened_file(input, *length, file_hash_parameters, progress);
}

// Opening the input first means a missing or empty file returns its failure before any output is
// opened.
Outcome write_seal(const std::string& path, const std::string& sig_path, const ProgressFn& progress,
                   Replace replace) {
  InputFile input;
  const Result<std::uint64_t> length = open_for_hashing(input, path, file_hash_texts);
  if (!length) return length.outcome();
  AtomicOutput output;
  if (!output.open(sig_path, replace)) {
    // An existing ".sig" that may not be replaced returns silently; any other open failure shows
    // its message, yet hashing still runs and that failure is returned only afterwards.
    if (output.failure().failure == Failure::output_exists) return output.failure();
    shownews(tr("hashtext not opened"));
  }
  // A cancel or read failure returns here, before anything is written.
  const Result<SecretBytes> digest = digest_opened_file(input, *length, file_hash_parameters, progress);
  if (!digest) return digest.outcome();
  if (output.failed()) return output.failure();
  std::string text = sigfile_text(*digest);
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    // An output_exists failure at this step returns without the write message.
    if (output.failure().failure != Failure::output_exists) shownews(tr("hashtext not written: \n error writing file"));
    return output.failure();
  }
  return Outcome::done();
}

Outcome compare_with_seal(const std::string& path, const ProgressFn& progress) {
  const std::string seal = sigfile_name(path);
  // With no ".sig" beside the file, the file is never opened and the check passes.
  if (!path_exists(seal)) return Outcome::done();
  const Result<SecretBytes> expected = read_sigfile(seal);
  // A ".sig" that is not our text is no seal, so the file is not hashed at all.
  if (expected.failure() == Failure::malformed_sigfile) return Outcome::done();
  if (!expected) return expected.outcome();
  const Result<SecretBytes> digest = digest_of_file(path, progress);
  if (!digest) return digest.outcome();
  return same_digest(*digest, *expected) ? Outcome::done() : Outcome::failed(Failure::seal_mismatch);
}

}  // namespace

Result<SecretBytes> hash_file(const std::string& path, const ProgressFn& progress) {
  return guard_engine([&] { return digest_of_file(path, progress); });
}

Outcome write_sigfile(const std::string& path, const ProgressFn& progress, Replace replace) {
  return guard_engine([&] { return write_seal(path, sigfile_name(path), progress, replace); });
}

Outcome write_sigfile_to(const std::string& path, const std::string& sig_path, const ProgressFn& progress,
                         Replace replace) {
  return guard_engine([&] { return write_seal(path, sig_path, progress, replace); });
}

std::optional<SecretBytes> hashmites(const std::string& path, const ProgressFn& progress) {
  Result<SecretBytes> digest = hash_file(path, progress);
  if (!digest) return std::nullopt;
  return std::move(*digest);
}

Outcome check_seal(const std::string& path, const ProgressFn& progress) {
  return guard_engine([&] { return compare_with_seal(path, progress); });
}

bool writesigfile(const std::string& path, const ProgressFn& progress) {
  return write_sigfile(path, progress, Replace::allowed).ok();
}

}  // namespace mites
