#include "hash/file_hash.h"

#include "common/files.h"
#include "common/news.h"
#include "common/translate.h"
#include "hash/construction.h"
#include "longnum/longnumber.h"

namespace mites {

namespace {

// Opens path for hashing and measures it; none after the hash's message.
std::optional<std::uint64_t> open_for_hashing(InputFile& input, const std::string& path) {
  if (!input.open(path)) {
    shownews(tr("plaintext \n not opened error"));
    return std::nullopt;
  }
  std::optional<std::uint64_t> length = input.size();
  if (!length) {
    shownews(tr("Error reading File 8-O"));
    return std::nullopt;
  }
  if (*length == 0) {
    shownews(tr("File is empty: \n nothing to hash, no hashtext written"));
    return std::nullopt;
  }
  return length;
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

std::optional<SecretBytes> hashmites(const std::string& path, const ProgressFn& progress) {
  InputFile input;
  std::optional<std::uint64_t> length = open_for_hashing(input, path);
  if (!length) return std::nullopt;
  return hash_construction(input, *length, file_hash_parameters, progress);
}

bool writesigfile(const std::string& path, const ProgressFn& progress) {
  InputFile input;
  std::optional<std::uint64_t> length = open_for_hashing(input, path);
  if (!length) return false;
  AtomicOutput output;
  bool writable = output.open(sigfile_name(path));
  if (!writable) shownews(tr("hashtext not opened"));

  std::optional<SecretBytes> digest = hash_construction(input, *length, file_hash_parameters, progress);
  if (!digest || !writable) return false;
  std::string text = sigfile_text(*digest);
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    shownews(tr("hashtext not written: \n error writing file"));
    return false;
  }
  return true;
}

}  // namespace mites
