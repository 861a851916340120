// Reading a ".sig" text back into its digest: the inverse of sigfile_text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/outcome.h"
#include "common/result.h"
#include "common/translate.h"
#include "hash/file_hash.h"

namespace mites {

namespace {

constexpr std::size_t digest_bytes = 65;
// 256^65 - 1 has 157 decimal digits: a longer numeral without a leading zero
// cannot fit, and is refused before any arithmetic, so the work stays small
// whatever the text's length.
constexpr std::size_t longest_numeral = 157;

bool is_numeral(std::string_view digits) {
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// sigfile_text writes "0" for zero and no leading zero otherwise.
bool is_canonical(std::string_view digits) { return digits.size() == 1 || digits.front() != '0'; }

// digest := digest * 10 + digit; false once the value outgrows the digest.
bool push_digit(SecretBytes& digest, unsigned digit) {
  unsigned carry = digit;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const unsigned value = digest[i] * 10u + carry;
    digest[i] = static_cast<std::uint8_t>(value & 0xffu);
    carry = value >> 8;
  }
  return carry == 0;
}

}  // namespace

std::optional<SecretBytes> parse_sigfile_text(std::string_view text) {
  // The same translated prefix that sigfile_text writes.
  const std::string prefix = tr("hashing_mites_65: ");
  if (!text.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = text.substr(prefix.size());
  if (digits.size() > longest_numeral || !is_numeral(digits) || !is_canonical(digits)) return std::nullopt;
  SecretBytes digest(digest_bytes);
  for (char c : digits) {
    if (!push_digit(digest, static_cast<unsigned>(c - '0'))) return std::nullopt;
  }
  return digest;
}

Result<SecretBytes> read_sigfile(const std::string& sig) {
  // Far longer than any ".sig" text, translated prefix included.
  constexpr std::size_t sig_text_limit = 4096;
  return guard_engine([&]() -> Result<SecretBytes> {
    InputFile input;
    if (!input.open(sig)) return Result<SecretBytes>(input.failure());
    std::string text(sig_text_limit + 1, '\0');
    std::size_t got = input.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    if (input.failed()) return Result<SecretBytes>(input.failure());
    text.resize(got);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::optional<SecretBytes> parsed = parse_sigfile_text(text);
    if (!parsed) return Failed(Failure::malformed_sigfile);
    return std::move(*parsed);
  });
}

bool same_digest(const SecretBytes& a, const SecretBytes& b) {
  return std::equal(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

}  // namespace mites
