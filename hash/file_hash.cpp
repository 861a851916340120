#include "hash/file_hash.h"

#include <cerrno>

#include "common/files.h"
#include "common/news.h"
#include "common/translate.h"
#include "hash/construction.h"
#include "longnum/longnumber.h"

namespace mites {

namespace {

// Opens path for hashing and measures it into length, with the hash's messages.
Outcome open_for_hashing(InputFile& input, const std::string& path, std::uint64_t& length) {
  if (!input.open(path)) {
    shownews(tr("plaintext \n not opened error"));
    return input.failure();
  }
  std::optional<std::uint64_t> measured = input.size();
  if (!measured) {
    shownews(tr("Error reading File 8-O"));
    return Outcome::failed(Failure::read_error, errno);
  }
  if (*measured == 0) {
    shownews(tr("File is empty: \n nothing to hash, no hashtext written"));
    return Outcome::failed(Failure::empty_file);
  }
  length = *measured;
  return Outcome::done();
}

// The digest of the opened input, or why there is none.
Outcome run_construction(InputFile& input, std::uint64_t length, const ProgressFn& progress,
                         std::optional<SecretBytes>& digest) {
  bool stopped = false;
  ProgressFn watched;
  if (progress) {
    watched = [&](std::uint64_t done, std::uint64_t total) {
      stopped = !progress(done, total);
      return !stopped;
    };
  }
  digest = hash_construction(input, length, file_hash_parameters, watched);
  if (digest) return Outcome::done();
  if (stopped) return Outcome::failed(Failure::cancelled);
  return input.failed() ? input.failure() : Outcome::failed(Failure::read_error);
}

}  // namespace

std::string sigfile_name(const std::string& path) { return path + tr(".sig"); }

std::string sigfile_text(const SecretBytes& digest) {
  longnumber number(8);
  number.frombytes(digest.data(), static_cast<std::int32_t>(digest.size()));
  std::string decimal;
  number.todecimal(decimal);
  return tr("hashing_mites_65: ") + decimal;
}

Outcome hash_file(const std::string& path, const ProgressFn& progress, SecretBytes& digest) {
  InputFile input;
  std::uint64_t length = 0;
  if (Outcome opened = open_for_hashing(input, path, length); !opened.ok()) return opened;
  std::optional<SecretBytes> result;
  Outcome outcome = run_construction(input, length, progress, result);
  if (outcome.ok()) digest = std::move(*result);
  return outcome;
}

Outcome write_sigfile(const std::string& path, const ProgressFn& progress, Replace replace) {
  InputFile input;
  std::uint64_t length = 0;
  if (Outcome opened = open_for_hashing(input, path, length); !opened.ok()) return opened;
  AtomicOutput output;
  if (!output.open(sigfile_name(path), replace)) {
    if (output.failure().failure == Failure::output_exists) return output.failure();
    shownews(tr("hashtext not opened"));
  }
  std::optional<SecretBytes> digest;
  Outcome hashed = run_construction(input, length, progress, digest);
  if (!hashed.ok()) return hashed;
  if (output.failed()) return output.failure();
  std::string text = sigfile_text(*digest);
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    if (output.failure().failure != Failure::output_exists) shownews(tr("hashtext not written: \n error writing file"));
    return output.failure();
  }
  return Outcome::done();
}

std::optional<SecretBytes> hashmites(const std::string& path, const ProgressFn& progress) {
  SecretBytes digest;
  if (!hash_file(path, progress, digest).ok()) return std::nullopt;
  return digest;
}

bool writesigfile(const std::string& path, const ProgressFn& progress) {
  return write_sigfile(path, progress, Replace::allowed).ok();
}

}  // namespace mites
