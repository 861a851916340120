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

constexpr unsigned private_file_mode = 0600;
constexpr std::size_t cipher_key_bytes = 32;
constexpr std::string_view kdf_name = "argon2id passes ";
// The longest count a kdf line may hold: more digits are more than any bound.
constexpr std::size_t longest_count = 10;

// A text that holds secrets: its room is reserved up front, so that no
// growth leaves an unwiped copy behind, and it is wiped when it goes.
class SecretText {
 public:
  SecretText() { text_.reserve(key_file_limit); }
  ~SecretText() { secure_wipe(text_.data(), text_.capacity()); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  void add(std::string_view part) { text_.append(part); }
  // "field: N\n" with the digits wiped once they are in.
  void add_number(const char* field, const longnumber& number) {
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

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of lowercase hexadecimal text; none for anything else.
std::optional<std::vector<byte>> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<byte> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<byte>(high << 4 | low);
  }
  return bytes;
}

bool within(const KeyDerivation& derivation) {
  return derivation.passes >= least_key_derivation.passes && derivation.passes <= most_key_derivation.passes &&
         derivation.memory_kib >= least_key_derivation.memory_kib &&
         derivation.memory_kib <= most_key_derivation.memory_kib;
}

// Argon2id's 64 bytes for passphrase and salt: the cipher key, then the check.
std::optional<SecretBytes> derive(const SecretBytes& passphrase, const std::vector<byte>& salt,
                                  const KeyDerivation& derivation, std::string& error) {
  static_assert(protection_salt_bytes == crypto_pwhash_SALTBYTES);
  if (sodium_init() < 0) {
    error = "the key derivation library cannot start";
    return std::nullopt;
  }
  SecretBytes derived(cipher_key_bytes + protection_check_bytes);
  const std::size_t memory = static_cast<std::size_t>(derivation.memory_kib) * 1024;
  if (crypto_pwhash(derived.data(), derived.size(), reinterpret_cast<const char*>(passphrase.data()),
                    passphrase.size(), salt.data(), derivation.passes, memory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    error = "not enough memory for the key derivation (" + std::to_string(derivation.memory_kib) + " KiB)";
    return std::nullopt;
  }
  return derived;
}

// "argon2id passes P memory M KiB"; none with error set.
std::optional<KeyDerivation> parse_derivation(std::string_view text, std::string& error) {
  Scanner scanner(text);
  KeyDerivation derivation;
  bool formed = scanner.take(kdf_name);
  std::string_view passes = formed ? scanner.digits() : std::string_view();
  formed = formed && scanner.take(" memory ");
  std::string_view memory = formed ? scanner.digits() : std::string_view();
  formed = formed && scanner.take(" KiB") && scanner.at_end() && !passes.empty() && !memory.empty();
  if (!formed) {
    error = "damaged private key file: the kdf line is not \"argon2id passes P memory M KiB\"";
    return std::nullopt;
  }
  const auto count = [](std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
  };
  const bool small = passes.size() <= longest_count && memory.size() <= longest_count;
  const std::uint64_t pass_count = small ? count(passes) : 0, kib = small ? count(memory) : 0;
  derivation.passes = static_cast<std::uint32_t>(std::min<std::uint64_t>(pass_count, UINT32_MAX));
  derivation.memory_kib = static_cast<std::uint32_t>(std::min<std::uint64_t>(kib, UINT32_MAX));
  if (!small || !within(derivation) || pass_count != derivation.passes || kib != derivation.memory_kib) {
    error = "the key derivation asks for " + std::string(passes) + " passes over " + std::string(memory) +
            " KiB; this mites takes " + std::to_string(least_key_derivation.passes) + " to " +
            std::to_string(most_key_derivation.passes) + " passes over " +
            std::to_string(least_key_derivation.memory_kib) + " to " +
            std::to_string(most_key_derivation.memory_kib) + " KiB";
    return std::nullopt;
  }
  return derivation;
}

// One hexadecimal line of exactly size bytes (any size for 0); none with error set.
std::optional<std::vector<byte>> hex_line(Scanner& scanner, const char* field, std::size_t size,
                                          std::string& error) {
  std::optional<std::string_view> value = private_line(scanner, field, error);
  if (!value) return std::nullopt;
  std::optional<std::vector<byte>> bytes = from_hex(*value);
  if (!bytes || bytes->empty() || (size != 0 && bytes->size() != size)) {
    const std::string length = size == 0 ? "" : std::to_string(2 * size) + " ";
    error = "damaged private key file: the " + std::string(field) + " line is not " + length +
            "lowercase hexadecimal digits";
    return std::nullopt;
  }
  return bytes;
}

// The protected text after its first line.
std::optional<PrivateKeyFile> parse_protected(Scanner& scanner, std::string& error) {
  std::optional<std::string_view> id = private_line(scanner, "id", error);
  if (!id) return std::nullopt;
  std::optional<std::string_view> name = private_line(scanner, "name", error);
  if (!name || !usable_names(*id, *name, error)) return std::nullopt;
  longnumber e, n;
  for (const auto& [field, number] : {std::pair{"e", &e}, std::pair{"n", &n}}) {
    std::optional<std::string_view> digits = private_line(scanner, field, error);
    if (!digits || !read_number(*digits, field, *number, error)) return std::nullopt;
  }
  if (!usable_public_numbers(e, n, error)) return std::nullopt;
  std::optional<std::string_view> kdf = private_line(scanner, "kdf", error);
  if (!kdf) return std::nullopt;
  SealedNumbers sealed;
  if (std::optional<KeyDerivation> derivation = parse_derivation(*kdf, error)) {
    sealed.derivation = *derivation;
  } else {
    return std::nullopt;
  }
  std::optional<std::vector<byte>> salt = hex_line(scanner, "salt", protection_salt_bytes, error);
  std::optional<std::vector<byte>> check = salt ? hex_line(scanner, "check", protection_check_bytes, error)
                                                : std::nullopt;
  std::optional<std::vector<byte>> numbers = check ? hex_line(scanner, "sealed", 0, error) : std::nullopt;
  if (!numbers) return std::nullopt;
  if (!scanner.at_end()) {
    error = "damaged private key file: more text after the sealed line";
    return std::nullopt;
  }
  sealed.salt = std::move(*salt);
  sealed.check = std::move(*check);
  sealed.sealed = std::move(*numbers);
  return PrivateKeyFile{keyset(std::string(*id), std::string(*name), largest_block_length(n), e, n),
                        std::move(sealed)};
}

// The version 1 text of the key set whose public part is key and whose
// private lines are private_lines, in memory that is wiped.
void unprotected_text(const keyset& key, const SecretBytes& private_lines, SecretText& text) {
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
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// The private key file of text, refused when others may read it; checked
// before the text is parsed: a damaged file open to others is still open to them.
std::optional<PrivateKeyFile> private_from(const FileText& text, std::string& error) {
  if ((text.mode & 077) != 0) {
    error = "others can read this private key (mode " + mode_text(text.mode) + "); chmod 600 it";
    return std::nullopt;
  }
  return parse_private_key_file(text.view(), error);
}

}  // namespace

std::optional<PrivateKeyFile> parse_private_key_file(std::string_view text, std::string& error) {
  Scanner scanner(text);
  if (scanner.take(std::string(protected_key_format) + "\n")) return parse_protected(scanner, error);
  std::optional<keyset> key = parse_private_key(text, error);
  if (!key) return std::nullopt;
  return PrivateKeyFile{*key, std::nullopt};
}

std::optional<PrivateKeyFile> read_private_key_file(const std::string& path, std::string& error) {
  std::optional<FileText> text = read_private_key_text(path, error);
  if (!text) return std::nullopt;
  return private_from(*text, error);
}

std::optional<KeyFileSummary> summarize_key_file(const std::string& path, std::string& error) {
  std::optional<FileText> text = read_key_text(path, error);
  if (!text) return std::nullopt;
  if (text->view().substr(0, private_format_stem.size()) != private_format_stem) {
    std::optional<keyset> key = parse_public_key(text->view(), error);
    if (!key) return std::nullopt;
    return KeyFileSummary{*key, false, false};
  }
  std::optional<PrivateKeyFile> file = private_from(*text, error);
  if (!file) return std::nullopt;
  return KeyFileSummary{file->key, true, file->is_protected()};
}

std::optional<keyset> open_private_key(const PrivateKeyFile& file, const SecretBytes& passphrase,
                                       bool& wrong_passphrase, std::string& error) {
  wrong_passphrase = false;
  if (!file.sealed) return file.key;
  const SealedNumbers& sealed = *file.sealed;
  std::optional<SecretBytes> derived = derive(passphrase, sealed.salt, sealed.derivation, error);
  if (!derived) return std::nullopt;
  if (sodium_memcmp(derived->data() + cipher_key_bytes, sealed.check.data(), protection_check_bytes) != 0) {
    wrong_passphrase = true;
    error = "wrong passphrase";
    return std::nullopt;
  }
  SecretBytes private_lines;
  const Outcome deciphered = decipher_bytes(sealed.sealed.data(), sealed.sealed.size(), derived->data(),
                                            static_cast<std::int32_t>(cipher_key_bytes), private_lines);
  if (!deciphered.ok()) {
    error = "damaged private key file: its sealed private numbers do not decipher";
    return std::nullopt;
  }
  SecretText whole;
  unprotected_text(file.key, private_lines, whole);
  std::optional<keyset> key = parse_private_key(whole.view(), error);
  if (!key) error = "damaged private key file: its sealed private numbers are refused: " + error;
  return key;
}

std::optional<std::string> protected_key_text(const keyset& key, const SecretBytes& passphrase,
                                              const KeyDerivation& derivation, std::string& error) {
  std::vector<byte> salt(protection_salt_bytes);
  if (!os_random_bytes(salt.data(), salt.size())) {
    error = "the operating system gave no random bytes";
    return std::nullopt;
  }
  std::optional<SecretBytes> derived = derive(passphrase, salt, derivation, error);
  if (!derived) return std::nullopt;
  std::optional<std::vector<byte>> sealed;
  {
    SecretText private_lines;
    private_lines.add_number("d", key.d);
    private_lines.add_number("p", key.p);
    private_lines.add_number("q", key.q);
    sealed = encipher_bytes(private_lines.data(), private_lines.size(), derived->data(),
                            static_cast<std::int32_t>(cipher_key_bytes));
  }
  if (!sealed) {
    error = "the operating system gave no random bytes";
    return std::nullopt;
  }
  std::string text = std::string(protected_key_format) + "\n";
  text += "id: " + key.id + "\nname: " + key.name + "\n";
  text += "e: " + decimal(key.e) + "\nn: " + decimal(key.n) + "\n";
  text += "kdf: " + std::string(kdf_name) + std::to_string(derivation.passes) + " memory " +
          std::to_string(derivation.memory_kib) + " KiB\n";
  text += "salt: " + hex(salt.data(), salt.size()) + "\n";
  text += "check: " + hex(derived->data() + cipher_key_bytes, protection_check_bytes) + "\n";
  text += "sealed: " + hex(sealed->data(), sealed->size()) + "\n";
  return text;
}

Outcome write_protected_key_file(const std::string& path, const keyset& key, const SecretBytes& passphrase,
                                 Replace replace, std::string& error, const KeyDerivation& derivation) {
  std::optional<std::string> text = protected_key_text(key, passphrase, derivation, error);
  if (!text) return Outcome::failed(Failure::other);
  return write_text(path, *text, replace, private_file_mode);
}

}  // namespace mites
