/*
 * Reads, checks, opens and writes private key files, either plain or protected by a passphrase. A
 * protected file keeps id, name, e and n in clear, then a kdf line, a salt, a check value and the
 * sealed hex of the d, p and q lines. Argon2id turns passphrase and salt into a cipher key
 * followed by the check bytes. Opening compares the check first, deciphers the sealed lines, then
 * rebuilds a plain private key text and parses it, so that recovered numbers pass the same checks
 * as a plain file. The public functions run inside guard_engine.
 */
#include "pubkey/protected_key.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cipher/memory_cipher.h"
#include "common/random.h"
#include "pubkey/key_files.h"
#include "pubkey/key_text_internal.h"

namespace mites {

using namespace key_text;

namespace {

// Owner read and write only; private_from refuses any file with group or other bits set.
constexpr unsigned private_file_mode = 0600;
constexpr std::size_t cipher_key_bytes = 32;
// Used both to write and to parse the kdf line, so the two stay in step.
constexpr std::string_view kdf_name = "argon2id passes ";
// The longest count a kdf line may hold: more digits are more than any bound.
constexpr std::size_t longest_count = 10;

// A text that holds secrets: its room is reserved up front, so that no
// growth leaves an unwiped copy behind, and it is wiped when it goes.
class SecretText {
 public:
  // Appends stay within the reserved room while the text is at most key_file_limit bytes, so up to
  // that size no reallocation strands a copy.
  SecretText() { text_.reserve(key_file_limit); }
  // Wipes the whole capacity, not just the size, so that bytes past the current end are covered
  // too.
  ~SecretText() { secure_wipe(text_.data(), text_.capacity()); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  void add(std::string_view part) { text_.append(part); }
  // "field: N\n" with the digits wiped once they are in.
  void add_number(const char* field, const longnumber& number) {
    // decimal returns a plain std::string, so its copy of the digits is wiped once it has been
    // appended.
    std::string digits = decimal(number);
    text_.append(field).append(": ").append(digits).append("\n");
    secure_wipe(digits.data(), digits.size());
  }
  std::string_view view() const { return text_; }
  const byte* data() const { return reinterpret_cast<const byte*>(text_.data()); }
  std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

// Two characters per byte, high nibble first: the byte 0x3c becomes "3c".
std::string hex(const byte* data, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 15]);
  }
  return text;
}

// Only lowercase is accepted; 'A' gives -1, so uppercase hex is refused.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of lowercase hexadecimal text; none for anything else.
std::optional<std::vector<byte>> from_hex(std::string_view text) {
  // An odd length such as "abc" cannot be whole bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<byte> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<byte>(high << 4 | low);
  }
  return bytes;
}

// Both bounds are inclusive, for the passes and for the memory.
bool within(const KeyDerivation& derivation) {
  return derivation.passes >= least_key_derivation.passes && derivation.passes <= most_key_derivation.passes &&
         derivation.memory_kib >= least_key_derivation.memory_kib &&
         derivation.memory_kib <= most_key_derivation.memory_kib;
}

// Argon2id's 64 bytes for passphrase and salt: the cipher key, then the check.
Result<SecretBytes> derive(const SecretBytes& passphrase, const std::vector<byte>& salt,
                           const KeyDerivation& derivation) {
  static_assert(protection_salt_bytes == crypto_pwhash_SALTBYTES);
  // sodium_init returns a negative value only on failure; it returns 1 when the library is already
  // initialised, which is fine.
  if (sodium_init() < 0) return Failed(Failure::other, "the key derivation library cannot start");
  SecretBytes derived(cipher_key_bytes + protection_check_bytes);
  // Widened before multiplying, so that a large KiB count does not wrap in 32 bits; 65536 KiB
  // becomes 67108864 bytes.
  const std::size_t memory = static_cast<std::size_t>(derivation.memory_kib) * 1024;
  if (crypto_pwhash(derived.data(), derived.size(), reinterpret_cast<const char*>(passphrase.data()),
                    passphrase.size(), salt.data(), derivation.passes, memory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // Any nonzero result of crypto_pwhash is reported as out of memory.
    return Failed(Failure::out_of_memory,
                  "not enough memory for the key derivation (" + std::to_string(derivation.memory_kib) + " KiB)");
  }
  return derived;
}

// "argon2id passes P memory M KiB"; else malformed_key_file.
Result<KeyDerivation> parse_derivation(std::string_view text) {
  Scanner scanner(text);
  KeyDerivation derivation;
  // Each step runs only when the one before it matched, and digits() may return an empty view.
  // "argon2id passes 3 memory 65536 KiB" passes, and anything after "KiB" fails at_end.
  bool formed = scanner.take(kdf_name);
  std::string_view passes = formed ? scanner.digits() : std::string_view();
  formed = formed && scanner.take(" memory ");
  std::string_view memory = formed ? scanner.digits() : std::string_view();
  formed = formed && scanner.take(" KiB") && scanner.at_end() && !passes.empty() && !memory.empty();
  if (!formed) return malformed("damaged private key file: the kdf line is not \"argon2id passes P memory M KiB\"");
  const auto count = [](std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
  };
  // Counts of more than ten digits are refused without conversion, so the uint64 count never
  // overflows (9999999999 fits).
  const bool small = passes.size() <= longest_count && memory.size() <= longest_count;
  const std::uint64_t pass_count = small ? count(passes) : 0, kib = small ? count(memory) : 0;
  // Clamping, then comparing at the refusal, catches a value that does not fit 32 bits: 5000000000
  // clamps to 4294967295, differs, and is refused.
  derivation.passes = static_cast<std::uint32_t>(std::min<std::uint64_t>(pass_count, UINT32_MAX));
  derivation.memory_kib = static_cast<std::uint32_t>(std::min<std::uint64_t>(kib, UINT32_MAX));
  if (!small || !within(derivation) || pass_count != derivation.passes || kib != derivation.memory_kib) {
    return malformed("the key derivation asks for " + std::string(passes) + " passes over " + std::string(memory) +
                     " KiB; this mites takes " + std::to_string(least_key_derivation.passes) + " to " +
                     std::to_string(most_key_derivation.passes) + " passes over " +
                     std::to_string(least_key_derivation.memory_kib) + " to " +
                     std::to_string(most_key_derivation.memory_kib) + " KiB");
  }
  return derivation;
}

// One hexadecimal line of exactly size bytes (any size for 0); else malformed_key_file.
Result<std::vector<byte>> hex_line(Scanner& scanner, const char* field, std::size_t size) {
  Result<std::string_view> value = private_line(scanner, field);
  // The failure of private_line is passed on as a Result of the vector type.
  if (!value) return Result<std::vector<byte>>(value);
  std::optional<std::vector<byte>> bytes = from_hex(*value);
  // Empty bytes are refused even when size is 0, so a "sealed: " line with no digits is damage.
  if (!bytes || bytes->empty() || (size != 0 && bytes->size() != size)) {
    // The expected length is in digits: a size of 16 bytes reads "32 lowercase hexadecimal
    // digits".
    const std::string length = size == 0 ? "" : std::to_string(2 * size) + " ";
    return malformed("damaged private key file: the " + std::string(field) + " line is not " + length +
                     "lowercase hexadecimal digits");
  }
  return std::move(*bytes);
}

// The protected text after its first line.
Result<PrivateKeyFile> parse_protected(Scanner& scanner) {
  // The lines must come in fixed order: id, name, e, n, kdf, salt, check, sealed.
  Result<std::string_view> id = private_line(scanner, "id");
  if (!id) return Result<PrivateKeyFile>(id);
  Result<std::string_view> name = private_line(scanner, "name");
  if (!name) return Result<PrivateKeyFile>(name);
  if (Result<void> names = usable_names(*id, *name); !names) return Result<PrivateKeyFile>(names);
  longnumber e, n;
  for (const auto& [field, number] : {std::pair{"e", &e}, std::pair{"n", &n}}) {
    Result<std::string_view> digits = private_line(scanner, field);
    if (!digits) return Result<PrivateKeyFile>(digits);
    if (Result<void> read = read_number(*digits, field, *number); !read) return Result<PrivateKeyFile>(read);
  }
  // e and n are checked before the kdf line, so a bad public part is refused before any derivation
  // settings are read.
  if (Result<void> usable = usable_public_numbers(e, n); !usable) return Result<PrivateKeyFile>(usable);
  Result<std::string_view> kdf = private_line(scanner, "kdf");
  if (!kdf) return Result<PrivateKeyFile>(kdf);
  Result<KeyDerivation> derivation = parse_derivation(*kdf);
  if (!derivation) return Result<PrivateKeyFile>(derivation);
  Result<std::vector<byte>> salt = hex_line(scanner, "salt", protection_salt_bytes);
  if (!salt) return Result<PrivateKeyFile>(salt);
  Result<std::vector<byte>> check = hex_line(scanner, "check", protection_check_bytes);
  if (!check) return Result<PrivateKeyFile>(check);
  Result<std::vector<byte>> numbers = hex_line(scanner, "sealed", 0);
  if (!numbers) return Result<PrivateKeyFile>(numbers);
  // Any text after the sealed line, even a blank line, is refused.
  if (!scanner.at_end()) return malformed("damaged private key file: more text after the sealed line");
  SealedNumbers sealed{*derivation, std::move(*salt), std::move(*check), std::move(*numbers)};
  // Only the public part is built here, with the largest block length n allows; d, p and q stay
  // sealed until open_private_key.
  return PrivateKeyFile{keyset(std::string(*id), std::string(*name), largest_block_length(n), e, n),
                        std::move(sealed)};
}

// The version 1 text of the key set whose public part is key and whose
// private lines are private_lines, in memory that is wiped.
void unprotected_text(const keyset& key, const SecretBytes& private_lines, SecretText& text) {
  // Rebuilds the unprotected layout: format line, id, name, e and n, followed by the deciphered d,
  // p and q lines that make_protected_text sealed with the same add_number formatting.
  text.add(private_key_format);
  text.add("\nid: ");
  text.add(key.id);
  text.add("\nname: ");
  text.add(key.name);
  text.add("\n");
  text.add_number("e", key.e);
  text.add_number("n", key.n);
  text.add({reinterpret_cast<const char*>(private_lines.data()), private_lines.size()});
}

std::string mode_text(unsigned mode) {
  char text[8];
  // Masks to the permission and special bits, so a mode of 0644 prints as "0644".
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// The private key file of text, refused when others may read it; checked
// before the text is parsed: a damaged file open to others is still open to them.
Result<PrivateKeyFile> private_from(const FileText& text) {
  // 077 covers the group and other bits: 0640 and 0604 are both refused.
  if ((text.mode & 077) != 0) {
    return malformed("others can read this private key (mode " + mode_text(text.mode) + "); chmod 600 it");
  }
  return parse_private_key_file(text.view());
}

// The sealed numbers of file under passphrase, as the whole key set.
Result<keyset> open_sealed(const PrivateKeyFile& file, const SealedNumbers& sealed, const SecretBytes& passphrase) {
  Result<SecretBytes> derived = derive(passphrase, sealed.salt, sealed.derivation);
  if (!derived) return Result<keyset>(derived);
  // sodium_memcmp compares in constant time. A mismatch is reported as a wrong passphrase before
  // any deciphering.
  if (sodium_memcmp(derived->data() + cipher_key_bytes, sealed.check.data(), protection_check_bytes) != 0) {
    return Failed(Failure::wrong_passphrase);
  }
  SecretBytes private_lines;
  const Outcome deciphered = decipher_bytes(sealed.sealed.data(), sealed.sealed.size(), derived->data(),
                                            static_cast<std::int32_t>(cipher_key_bytes), private_lines);
  // The check matched, so a decipher failure here means the sealed bytes are damaged, not that the
  // passphrase is wrong.
  if (!deciphered.ok()) return malformed("damaged private key file: its sealed private numbers do not decipher");
  SecretText whole;
  unprotected_text(file.key, private_lines, whole);
  // Parsing the rebuilt text runs every private-key check on the recovered numbers.
  Result<keyset> key = parse_private_key(whole.view());
  if (!key) return malformed("damaged private key file: its sealed private numbers are refused: " + describe(key));
  return key;
}

Result<std::string> make_protected_text(const keyset& key, const SecretBytes& passphrase,
                                        const KeyDerivation& derivation) {
  // A fresh salt for each write, so the same passphrase derives a different key each time.
  std::vector<byte> salt(protection_salt_bytes);
  if (!os_random_bytes(salt.data(), salt.size())) return Failed(Failure::no_random_bytes);
  Result<SecretBytes> derived = derive(passphrase, salt, derivation);
  if (!derived) return Result<std::string>(derived);
  std::optional<std::vector<byte>> sealed;
  {
    // The scope ends right after enciphering, so the plain d, p and q lines are wiped before the
    // text is built.
    SecretText private_lines;
    private_lines.add_number("d", key.d);
    private_lines.add_number("p", key.p);
    private_lines.add_number("q", key.q);
    sealed = encipher_bytes(private_lines.data(), private_lines.size(), derived->data(),
                            static_cast<std::int32_t>(cipher_key_bytes));
  }
  // encipher_bytes gave nothing, which is reported as a lack of random bytes.
  if (!sealed) return Failed(Failure::no_random_bytes);
  std::string text = std::string(protected_key_format) + "\n";
  text += "id: " + key.id + "\nname: " + key.name + "\n";
  text += "e: " + decimal(key.e) + "\nn: " + decimal(key.n) + "\n";
  text += "kdf: " + std::string(kdf_name) + std::to_string(derivation.passes) + " memory " +
          std::to_string(derivation.memory_kib) + " KiB\n";
  text += "salt: " + hex(salt.data(), salt.size()) + "\n";
  // The check value written in clear is the second part of the derived bytes; the cipher key
  // itself is never written.
  text += "check: " + hex(derived->data() + cipher_key_bytes, protection_check_bytes) + "\n";
  text += "sealed: " + hex(sealed->data(), sealed->size()) + "\n";
  return text;
}

}  // namespace

Result<PrivateKeyFile> parse_private_key_file(std::string_view text) {
  return guard_engine([&]() -> Result<PrivateKeyFile> {
    Scanner scanner(text);
    // Only the protected header followed by a newline selects the protected path. Any other text
    // goes whole to parse_private_key, with no sealed numbers.
    if (scanner.take(std::string(protected_key_format) + "\n")) return parse_protected(scanner);
    Result<keyset> key = parse_private_key(text);
    if (!key) return Result<PrivateKeyFile>(key);
    return PrivateKeyFile{*key, std::nullopt};
  });
}

Result<PrivateKeyFile> read_private_key_file(const std::string& path) {
  return guard_engine([&]() -> Result<PrivateKeyFile> {
    Result<FileText> text = read_private_key_text(path);
    if (!text) return Result<PrivateKeyFile>(text);
    return private_from(*text);
  });
}

Result<KeyFileSummary> summarize_key_file(const std::string& path) {
  return guard_engine([&]() -> Result<KeyFileSummary> {
    Result<FileText> text = read_key_text(path);
    if (!text) return Result<KeyFileSummary>(text);
    // Anything without the private stem is parsed as a public key, and its mode is not checked.
    if (text->view().substr(0, private_format_stem.size()) != private_format_stem) {
      Result<keyset> key = parse_public_key(text->view());
      if (!key) return Result<KeyFileSummary>(key);
      return KeyFileSummary{*key, false, false};
    }
    Result<PrivateKeyFile> file = private_from(*text);
    if (!file) return Result<KeyFileSummary>(file);
    // The two flags mark the file as private and say whether it is protected.
    return KeyFileSummary{file->key, true, file->is_protected()};
  });
}

Result<keyset> open_private_key(const PrivateKeyFile& file, const SecretBytes& passphrase) {
  // An unprotected file gives its key at once, and the passphrase is not used.
  if (!file.sealed) return file.key;
  return guard_engine([&] { return open_sealed(file, *file.sealed, passphrase); });
}

Result<std::string> protected_key_text(const keyset& key, const SecretBytes& passphrase,
                                       const KeyDerivation& derivation) {
  return guard_engine([&] { return make_protected_text(key, passphrase, derivation); });
}

Result<void> write_protected_key_file(const std::string& path, const keyset& key, const SecretBytes& passphrase,
                                      Replace replace, const KeyDerivation& derivation) {
  return guard_engine([&] {
    Result<std::string> text = make_protected_text(key, passphrase, derivation);
    if (!text) return Result<void>(text);
    // The protected text is written through write_text with mode 0600 as its final mode.
    return Result<void>(write_text(path, *text, replace, private_file_mode));
  });
}

}  // namespace mites
