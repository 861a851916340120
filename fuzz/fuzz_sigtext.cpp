// The reader of ".sig" texts against the writer and against GMP. The first
// byte picks what the rest is (by its value modulo 3):
//   0: a whole text;
//   1: the digits after "hashing_mites_65: " (so that most inputs reach them);
//   2: a digest (65 bytes, least significant first, missing bytes zero).
// A text is accepted exactly when GMP finds it well-formed (the prefix, then
// decimal digits without a leading zero, of a value below 256^65); an
// accepted text is written back unchanged by sigfile_text, and a digest comes
// back from its text.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "common/wipe.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gmp_support.h"
#include "hash/file_hash.h"

namespace {

using mites::SecretBytes;
using mites::fuzz::check;

const std::string prefix = "hashing_mites_65: ";
constexpr std::size_t digest_bytes = 65;

bool well_formed(const std::string& text) {
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = text.substr(prefix.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (digits.size() > 1 && digits[0] == '0') return false;
  mites::fuzz::Mpz value;
  mpz_set_str(value.get(), digits.c_str(), 10);
  return mpz_sizeinbase(value.get(), 2) <= 8 * digest_bytes;
}

void read_text(const std::string& text) {
  const std::optional<SecretBytes> digest = mites::parse_sigfile_text(text);
  check(digest.has_value() == well_formed(text), digest ? "a malformed text is accepted" : "a well-formed text is refused");
  if (!digest) return;
  check(digest->size() == digest_bytes, "a digest is not 65 bytes");
  check(mites::sigfile_text(*digest) == text, "an accepted text is not what sigfile_text writes for its digest");
}

void digest_comes_back(const std::uint8_t* data, std::size_t size) {
  SecretBytes digest(digest_bytes);
  std::copy(data, data + std::min(size, digest_bytes), digest.data());
  const std::string text = mites::sigfile_text(digest);
  const std::optional<SecretBytes> back = mites::parse_sigfile_text(text);
  check(back.has_value(), "the text of a digest is refused");
  check(back->size() == digest_bytes && std::equal(back->data(), back->data() + digest_bytes, digest.data()),
        "a digest does not come back from its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mites::fuzz::silence_news();
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (mode == 0) read_text(rest);
  if (mode == 1) read_text(prefix + rest);
  if (mode == 2) digest_comes_back(data + 1, size - 1);
  return 0;
}
