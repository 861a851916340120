#include "pubkey/hybrid_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "cipher/block_stream.h"
#include "cipher/removal.h"
#include "cipher/stream_layout.h"
#include "common/files.h"
#include "common/news.h"
#include "common/result.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "longnum/numtheory.h"
#include "pubkey/hybrid_reading.h"
#include "pubkey/seed_pool.h"

namespace mites {

namespace {

using hybrid_detail::KeyRecord;
using hybrid_detail::read_key_record;

// The longest key a Feistel round can take beside its half block.
constexpr std::int32_t longest_file_key = 65536;

// v := v^exponent modulo n, through the residues modulo p and q for a key set
// tested through them.
void raise(longnumber& v, keyset& key, longnumber& exponent) {
  if (key.state == key_state::tested_by_primes) {
    crtkey residues;
    crtsetup(residues, v, key.p, key.q);
    crtpow(residues, exponent);
    crtjoin(residues, v);
  } else {
    powmod(v, exponent, key.n);
  }
}

// The hybrid stream: "siz:", a zero byte after the header, no chaining.
constexpr StreamFormat hybrid_format{"siz:", true, false};

// The dofeistel key of the hybrid blocks: the file key as the raw key, no stretched key.
FeistelSetup file_key_feistel(const SecretBytes& filekey, int rounds, std::int32_t mixcount, std::int32_t half) {
  return {half, static_cast<std::int32_t>(filekey.size()), filekey.data(), rounds, mixcount, 0, nullptr};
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

// The key set checks of rsaencfile; false after the messages.
bool usable_for_enciphering(keyset& key) {
  if (key.state < key_state::public_part || key.state > key_state::tested_by_primes) {
    shownews(tr("warning!\n unable to rsa-decipher \n with incomplete keyset!"));
    if (key.state == key_state::untested) shownews(tr("warning , untested keyset!"));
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

// The key record "rsa: m :" and the m bytes of the file key raised to e.
std::vector<byte> key_record(const SecretBytes& filekey, keyset& key) {
  longnumber protected_key;
  protected_key.frombytes(filekey.data(), static_cast<std::int32_t>(filekey.size()));
  raise(protected_key, key, key.e);
  protected_key.trimnum();
  char record[32];
  const int length = std::snprintf(record, sizeof record, "rsa: %d :", static_cast<int>(protected_key.size));
  std::vector<byte> bytes(record, record + length);
  bytes.insert(bytes.end(), protected_key.buf, protected_key.buf + protected_key.size);
  return bytes;
}

// The file key from the key record and the protected key after it: a count
// no longer than the modulus allows, all of it present in the file. Else the
// failure, after the message; head receives their length.
Result<SecretBytes> read_file_key(StreamReader& reader, keyset& key, std::uint64_t file_size, std::uint64_t& head) {
  const std::optional<KeyRecord> record = read_key_record(reader);
  key.n.countlen(true);
  if (reader.failed()) {
    report_read_error();
    return Result<SecretBytes>(reader.shortfall());
  }
  const bool fits = record && record->count >= 1 && record->count <= std::uint64_t{key.n.len} + 1;
  if (!fits || record->length + record->count > file_size) {
    shownews(tr("Could not decipher file: its key record is damaged"));
    return Failed(fits ? Failure::truncated : Failure::wrong_key);
  }
  SecretBytes protected_bytes(record->count);
  if (reader.read(protected_bytes.data(), protected_bytes.size()) != protected_bytes.size()) {
    report_read_error();
    return Result<SecretBytes>(reader.shortfall());
  }
  head = record->length + record->count;
  return recover_file_key(protected_bytes, key);
}

// What a hybrid file is enciphered under: the file key drawn for it and the
// key record that protects that key.
struct HybridKey {
  SecretBytes filekey;
  std::vector<byte> record;
};

std::optional<HybridKey> draw_hybrid_key(keyset& key) {
  if (!usable_for_enciphering(key)) return std::nullopt;
  std::optional<SecretBytes> filekey = drawfilekey(key.blosiz);
  if (!filekey) return std::nullopt;
  std::vector<byte> record = key_record(*filekey, key);
  return HybridKey{std::move(*filekey), std::move(record)};
}

Outcome encipher_hybrid(const std::string& path, const std::string& output_path, const HybridKey& hybrid, int rounds,
                        std::int32_t mixcount, std::int32_t half, const OutputRules& job) {
  if (half <= 25) return Outcome::failed(Failure::other);
  InputFile input;
  if (!input.open(path)) return input.failure();
  AtomicOutput output;
  if (!output.open(output_path, job.replace)) return output.failure();
  output.keep_attributes_of(input.attributes());
  const Outcome blocks =
      encipher_stream(input, output, hybrid_format, file_key_feistel(hybrid.filekey, rounds, mixcount, half),
                      hybrid.record.data(), hybrid.record.size(), job.progress);
  return blocks.ok() ? commit_output(output) : blocks;
}

// Whether the hybrid file at cipher_path, read back from the disk, holds
// the key record written and deciphers with the file key to the bytes of
// the file at plain_path (readback_mismatch when not).
Outcome prove_hybrid(const std::string& plain_path, const std::string& cipher_path, const HybridKey& hybrid,
                     int rounds, std::int32_t mixcount, std::int32_t half) {
  InputFile cipher, plain;
  if (Outcome opened = open_for_proof(cipher, cipher_path, plain, plain_path); !opened.ok()) return opened;
  const Result<std::uint64_t> size = measure_input(cipher);
  if (!size) return size.outcome();
  StreamReader reader(cipher);
  std::vector<byte> record(hybrid.record.size());
  if (reader.read(record.data(), record.size()) != record.size()) {
    return reader.failed() ? reader.shortfall() : Outcome::failed(Failure::readback_mismatch);
  }
  if (record != hybrid.record) return Outcome::failed(Failure::readback_mismatch);
  StreamDecipher stream(reader, hybrid_format, file_key_feistel(hybrid.filekey, -rounds, mixcount, half));
  return stream.compare_plain(*size, record.size(), plain);
}

Outcome encipher_removing(const std::string& path, const std::string& output_path, keyset& key, int rounds,
                          std::int32_t mixcount, std::int32_t half, const OutputRules& job) {
  if (is_symbolic_link(path)) return Outcome::failed(Failure::symbolic_link);
  const std::optional<HybridKey> hybrid = draw_hybrid_key(key);
  if (!hybrid) return Outcome::failed(Failure::other);
  if (Outcome enciphered = encipher_hybrid(path, output_path, *hybrid, rounds, mixcount, half, job); !enciphered.ok()) {
    return enciphered;
  }
  const Outcome proof = prove_hybrid(path, output_path, *hybrid, rounds, mixcount, half);
  if (!proof.ok()) return drop_unproven_output(proof, output_path);
  return remove_source(path);
}

Outcome decipher_hybrid(const std::string& path, const std::string& output_path, keyset& key, int rounds,
                        std::int32_t mixcount, std::int32_t half, const OutputRules& job) {
  if (half <= 25) return Outcome::failed(Failure::other);
  if (key.state <= key_state::public_part) {
    shownews(tr("cannot decipher, unknown private key!"));
    return Outcome::failed(Failure::other);
  }
  if (key.blosiz < 1 || key.blosiz > longest_file_key) {
    shownews(tr("Could not decipher file"));
    return Outcome::failed(Failure::other);
  }
  InputFile input;
  if (!input.open(path)) return input.failure();
  AtomicOutput output;
  if (!output.open(output_path, job.replace)) return output.failure();
  output.keep_attributes_of(input.attributes());
  const Result<std::uint64_t> size = measure_input(input);
  if (!size) return size.outcome();
  StreamReader reader(input);
  std::uint64_t head = 0;
  const Result<SecretBytes> filekey = read_file_key(reader, key, *size, head);
  if (!filekey) return filekey.outcome();
  StreamDecipher stream(reader, hybrid_format, file_key_feistel(*filekey, rounds, mixcount, half));
  if (Outcome header = stream.read_header(*size, head); !header.ok()) return header;
  const Outcome blocks = stream.write_plain(output, job.progress);
  return blocks.ok() ? commit_output(output) : blocks;
}

}  // namespace

std::string rsaencfile_output(const std::string& path) { return path + std::string(hybrid_suffix); }

std::string rsadecfile_output(const std::string& path) {
  return path.size() >= 3 ? path.substr(0, path.size() - 3) + "p" : std::string();
}

Outcome rsa_encipher_file(const std::string& path, const std::string& output, keyset& key,
                          const CipherSettings& settings, const OutputRules& job) {
  return guard_engine([&] {
    const std::optional<HybridKey> hybrid = draw_hybrid_key(key);
    if (!hybrid) return Outcome::failed(Failure::other);
    return encipher_hybrid(path, output, *hybrid, settings.rounds, settings.mixcount, settings.half, job);
  });
}

Outcome rsa_encipher_and_remove(const std::string& path, const std::string& output, keyset& key,
                                const CipherSettings& settings, const OutputRules& job) {
  return guard_engine(
      [&] { return encipher_removing(path, output, key, settings.rounds, settings.mixcount, settings.half, job); });
}

Outcome rsa_decipher_file(const std::string& path, const std::string& output, keyset& key,
                          const CipherSettings& settings, const OutputRules& job) {
  return guard_engine(
      [&] { return decipher_hybrid(path, output, key, -settings.rounds, settings.mixcount, settings.half, job); });
}

bool rsaencfile(const std::string& path, keyset& key, int rounds, std::int32_t mixcount, std::int32_t half) {
  return rsa_encipher_file(path, rsaencfile_output(path), key, {rounds, mixcount, half, 0}, OutputRules{}).ok();
}

bool rsadecfile(const std::string& path, keyset& key, int rounds, std::int32_t mixcount, std::int32_t half) {
  // A name too short for the output rule is refused silently, after the
  // half and state refusals, as it always was. rounds is negative, as given.
  if (path.size() < 3 && half > 25 && key.state > key_state::public_part) return false;
  return guard_engine([&] {
           return decipher_hybrid(path, rsadecfile_output(path), key, rounds, mixcount, half, OutputRules{});
         }).ok();
}

}  // namespace mites
