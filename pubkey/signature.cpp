#include "pubkey/signature.h"

#include <cstring>
#include <optional>

#include "common/news.h"
#include "common/result.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "hash/construction.h"
#include "pubkey/hash_variants.h"
#include "pubkey/rsa_blocks.h"

namespace mites {

namespace {

// The digits of the largest signature value, with room to spare.
constexpr std::size_t longest_signature_digits = 12000;

constexpr HashFileTexts signature_hash_texts{"plainfile \n not opened error", "File is empty: \n nothing to hash"};

// Whether every len(n)-byte block of value lies below n: a block at or above
// n would restore like the same block less n, so one signature would have
// several texts.
bool blocks_below_modulus(const longnumber& value, longnumber& n, std::uint32_t block_bytes) {
  longnumber block;
  for (std::uint32_t start = 0; start < value.size; start += block_bytes) {
    block.frombytes(value.buf + start, static_cast<std::int32_t>(block_bytes));
    block.countlen(true);
    if (block.compnum(n) >= 0) return false;
  }
  return true;
}

// Writes the signature text of value into output and names it, with the
// signature file's message for a failed write.
Outcome write_signature(AtomicOutput& output, const longnumber& value) {
  const std::string text = signature_text(value);
  if (text.empty()) return Outcome::failed(Failure::other);
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    if (output.failure().failure != Failure::output_exists) shownews(tr("sig_text \n not written error"));
    return output.failure();
  }
  return Outcome::done();
}

// signature_hash, unguarded.
Outcome hash_for_signature(const std::string& path, longnumber& result, const ProgressFn& progress) {
  InputFile input;
  const Result<std::uint64_t> length = open_for_hashing(input, path, signature_hash_texts);
  if (!length) return length.outcome();
  const Result<SecretBytes> digest =
      digest_opened_file(input, *length, numhash_parameters(signature_hash_length), progress);
  if (!digest) return digest.outcome();
  // As numhash leaves its result.
  result.frombytes(digest->data(), static_cast<std::int32_t>(digest->size()));
  result.countlen(true);
  result.trimnum();
  return Outcome::done();
}

// Whether value, a signature, restores expected (the file's hash) under key.
SignatureVerdict restores_hash(longnumber& value, longnumber& expected, keyset& key) {
  // The value as whole blocks of len(n) bytes, as enciph_d_rsa left it
  // before its decimal text dropped the zero bytes on top.
  key.n.countlen(true);
  const std::uint32_t block_bytes = key.n.len;
  value.countlen(true);
  if (block_bytes == 0 || value.len == 0) return SignatureVerdict::bad;
  const std::uint32_t blocks = (value.len + block_bytes - 1) / block_bytes;
  if (!value.resize(blocks * block_bytes, false) || !blocks_below_modulus(value, key.n, block_bytes)) {
    return SignatureVerdict::bad;
  }
  if (!deciph_e_rsa(value, key)) return SignatureVerdict::bad;
  value.countlen(true);
  expected.countlen(true);
  return value.compnum(expected) == 0 ? SignatureVerdict::good : SignatureVerdict::bad;
}

}  // namespace

std::string signature_text(const longnumber& value) {
  // todecimal trims its record: work on a copy, the caller's value is only read.
  longnumber number;
  number.copynum(value);
  std::string digits;
  if (!number.todecimal(digits)) return {};
  return tr("rsg: ") + digits;
}

Outcome save_signature(const std::string& path, const longnumber& value, Replace replace) {
  return guard_engine([&] {
    AtomicOutput output;
    if (!output.open(path, replace)) {
      if (output.failure().failure != Failure::output_exists) shownews(tr("sig_text \n not opened error"));
      return output.failure();
    }
    return write_signature(output, value);
  });
}

bool savesig(const std::string& path, const longnumber& value) {
  return save_signature(path, value, Replace::allowed).ok();
}

Result<std::string> read_signature_file(const std::string& sig_path) {
  return guard_engine([&]() -> Result<std::string> {
    InputFile input;
    if (!input.open(sig_path)) return Result<std::string>(input.failure());
    std::string text(signature_file_limit + 1, '\0');
    const std::size_t got = input.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    if (input.failed()) return Result<std::string>(input.failure());
    if (got > signature_file_limit) return Failed(Failure::malformed_signature);
    text.resize(got);
    return text;
  });
}

std::string signature_file_name(const std::string& path) { return path + std::string(signature_suffix); }

bool parse_signature_text(std::string_view text, longnumber& value) {
  const std::string prefix = tr("rsg: ");
  if (text.substr(0, prefix.size()) != prefix) return false;
  std::string_view digits = text.substr(prefix.size());
  if (digits.size() >= 1 && digits.back() == '\n') digits.remove_suffix(1);
  if (digits.size() >= 1 && digits.back() == '\r') digits.remove_suffix(1);
  if (digits.empty() || digits.size() > longest_signature_digits) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return value.fromdecimal(std::string(digits));
}

Outcome signature_hash(const std::string& path, longnumber& result, const ProgressFn& progress) {
  return guard_engine([&] { return hash_for_signature(path, result, progress); });
}

Outcome sign_file(const std::string& path, const std::string& sig_path, keyset& key, const OutputRules& job) {
  return guard_engine([&] {
    AtomicOutput output;
    if (!output.open(sig_path, job.replace)) return output.failure();
    longnumber value;
    if (Outcome hashed = hash_for_signature(path, value, job.progress); !hashed.ok()) return hashed;
    if (!enciph_d_rsa(value, key)) return Outcome::failed(Failure::other);
    return write_signature(output, value);
  });
}

Result<SignatureVerdict> verify_file(const std::string& path, std::string_view signature, keyset& key,
                                     const ProgressFn& progress) {
  return guard_engine([&]() -> Result<SignatureVerdict> {
    longnumber value;
    if (!parse_signature_text(signature, value)) return Failed(Failure::malformed_signature);
    longnumber expected;
    if (Outcome hashed = hash_for_signature(path, expected, progress); !hashed.ok()) {
      return Result<SignatureVerdict>(hashed);
    }
    return restores_hash(value, expected, key);
  });
}

}  // namespace mites
