#include "pubkey/hash_variants.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/files.h"
#include "common/news.h"
#include "common/translate.h"
#include "common/wipe.h"

namespace mites {

namespace {

// The mixes refuse blocks shorter than 2 bytes; block lengths are signed 32-bit.
bool usable_block_length(std::uint32_t n) {
  if (n >= 2 && n <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return true;
  shownews(tr("hash block length must be 2 or more: \n nothing hashed"));
  return false;
}

// Opens and measures path and runs the construction; none after a message
// when the file cannot be opened, measured, read or is empty.
std::optional<SecretBytes> digest_of(const std::string& path, const HashParameters& parameters,
                                     std::string_view open_failure) {
  InputFile input;
  const Result<std::uint64_t> length =
      open_for_hashing(input, path, {open_failure, "File is empty: \n nothing to hash"});
  if (!length) return std::nullopt;
  return hash_construction(input, *length, parameters);
}

constexpr std::string_view plainfile_not_opened = "plainfile \n not opened error";
constexpr std::string_view document_not_opened = "Document \n not opened error";
// Bytes of the result shahash leaves, and of the digest it stands in for.
constexpr std::uint32_t sha_result_bytes = 33;

}  // namespace

HashParameters numhash_parameters(std::int32_t n) {
  return {n, HashParameters::Keyless::bytmixpair, 1, 3, 2, 1, 2, 3};
}

HashParameters dochash_parameters(std::int32_t n) { return {n, HashParameters::Keyless::bytmixit, 1, 4, 3, 1, 3, 4}; }

bool texthash(std::string& out, const std::string& path, int prefixed) {
  std::optional<SecretBytes> digest = digest_of(path, texthash_parameters, plainfile_not_opened);
  if (!digest) return false;
  longnumber number;
  number.frombytes(digest->data(), static_cast<std::int32_t>(digest->size()));
  std::string digits;
  number.todecimal(digits);
  out = prefixed == 1 ? tr("s_65: ") + digits : digits;
  return true;
}

bool numhash(longnumber& result, const std::string& path, std::uint32_t n) {
  if (!usable_block_length(n)) return false;
  std::optional<SecretBytes> digest =
      digest_of(path, numhash_parameters(static_cast<std::int32_t>(n)), plainfile_not_opened);
  if (!digest) return false;
  result.frombytes(digest->data(), static_cast<std::int32_t>(n));
  result.countlen(true);
  result.trimnum();
  return true;
}

bool dochash(const std::string& path, longnumber& result, std::uint32_t n) {
  if (!usable_block_length(n)) return false;
  std::optional<SecretBytes> digest =
      digest_of(path, dochash_parameters(static_cast<std::int32_t>(n)), document_not_opened);
  if (!digest) return false;
  result.frombytes(digest->data(), static_cast<std::int32_t>(n));
  return true;
}

bool shahash(longnumber& result, const std::string& path) {
  result.resize(sha_result_bytes, false);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    shownews(tr("File: ") + path + tr(" is not readable"));
    return false;
  }
  shownews(tr(" sha suspended in Jumping Mites 2.0 !"));
  // No digest is computed: the 32 digest bytes stay zero.
  result.clearnum();
  result.countlen(true);
  return true;
}

}  // namespace mites
