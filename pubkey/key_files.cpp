/*
 * Turns key sets into the two key-file texts and reads those texts back. Reading goes from the
 * load functions through read_key_text, which reads a bounded file into SecretBytes, to
 * read_public_key or read_private_key; each walks the text with a Scanner in its exact order, then
 * checks the names and numbers before any keyset is built. Writing builds the text, hands it to
 * write_text's AtomicOutput and wipes the private digits once they are used. key_fingerprint
 * hashes the public text with libsodium's generic hash. Each public entry point runs its work
 * inside guard_engine.
 */
#include "pubkey/key_files.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/wipe.h"
#include "longnum/numtheory.h"
#include "pubkey/key_generation.h"
#include "pubkey/key_text_internal.h"

namespace mites {

namespace key_text {

// 10^4933 > 2^16384: no number of a usable key set has more digits.
constexpr std::size_t longest_number = 4933;
// Owner read and write only; write_text gives it to the AtomicOutput as the final mode.
constexpr unsigned private_file_mode = 0600;
// Miller-Rabin rounds for the primes of a private key file: they were tested
// when the key set was made; this only tells damage.
constexpr int load_prime_rounds = 8;

// Well-formed UTF-8 without control characters (C0, DEL and C1), which could
// break a line or drive a terminal when the text is shown.
bool printable_text(std::string_view text) {
  // The smallest code point each sequence length may encode, indexed by byte count, so an overlong
  // form such as a two-byte encoding of a value below 0x80 is refused.
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2;
      point = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3;
      point = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is malformed.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // Each continuation byte must be 10xxxxxx and adds six bits: C3 A9 gives 0x03 << 6 | 0x29 =
      // 0xE9.
      if ((next & 0xc0) != 0x80) return false;
      point = point << 6 | (next & 0x3f);
    }
    // Overlong forms, values beyond Unicode and surrogate halves are not well-formed UTF-8.
    if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
    // C0 controls (line feed and tab among them), DEL and the C1 range.
    if (point < 0x20 || (point >= 0x7f && point <= 0x9f)) return false;
    i += length;
  }
  return true;
}

bool valid_text(std::string_view text) {
  // The limit counts bytes, not characters; an empty text is refused.
  return !text.empty() && text.size() <= key_text_limit && printable_text(text);
}

std::string decimal(const longnumber& number) {
  // todecimal trims its record: work on a copy.
  longnumber copy;
  copy.copynum(number);
  std::string digits;
  copy.todecimal(digits);
  return digits;
}

// number := the decimal digits, else malformed_key_file. The digits are
// copied only into memory that is wiped afterwards.
Result<void> read_number(std::string_view digits, const char* field, longnumber& number) {
  const std::string name(field);
  const auto not_digit = [](char c) { return c < '0' || c > '9'; };
  // Only ASCII digits reach fromdecimal; an empty field is refused here.
  if (digits.empty() || std::find_if(digits.begin(), digits.end(), not_digit) != digits.end()) {
    return malformed(name + " is not a decimal number");
  }
  // "0" alone passes, while "007" is refused, so each number has the one spelling that decimal
  // writes.
  if (digits.size() > 1 && digits[0] == '0') return malformed(name + " has leading zeros");
  // Bounds the conversion work before any number is built.
  if (digits.size() > longest_number) return malformed(name + " has more digits than any key set's numbers");
  std::string text(digits);
  const bool converted = number.fromdecimal(text);
  // The copy is wiped whether or not the conversion succeeded.
  secure_wipe(text.data(), text.size());
  number.countlen(true);
  if (!converted) return malformed(name + " is not a decimal number");
  return {};
}

std::uint32_t bit_count(longnumber& n) { return static_cast<std::uint32_t>(n.highbit() + 1); }

// Tests the low bit of buf[0]; a number of size 0 counts as even, so it fails every oddness check.
bool is_odd(const longnumber& x) { return x.size > 0 && (x.buf[0] & 1) != 0; }

// The checks every key set's e and n must pass before any arithmetic uses them.
Result<void> usable_public_numbers(longnumber& e, longnumber& n) {
  // The size of the modulus is checked first, so the later comparisons only run on numbers of a
  // bounded size.
  const std::uint32_t bits = bit_count(n);
  if (bits < smallest_key_bits || bits > largest_key_bits) {
    return malformed("the modulus has " + std::to_string(bits) + " bits; key sets have " +
                     std::to_string(smallest_key_bits) + " to " + std::to_string(largest_key_bits));
  }
  if (!is_odd(n)) return malformed("the modulus is even");
  longnumber three;
  three.setint(3);
  // e = 1 or any even e is refused.
  if (!is_odd(e) || e.compnum(three) < 0) return malformed("e is not an odd number of at least 3");
  if (e.compnum(n) >= 0) return malformed("e is not below the modulus");
  return {};
}

Result<void> usable_names(std::string_view id, std::string_view name) {
  const std::string limit = std::to_string(key_text_limit);
  if (!valid_text(id)) return malformed("the id is empty, longer than " + limit + " bytes or holds control characters");
  if (!valid_text(name)) {
    return malformed("the name is empty, longer than " + limit + " bytes or holds control characters");
  }
  return {};
}

// The primes and the private exponent of a private key file, checked before
// the key test runs on them.
Result<void> usable_private_numbers(longnumber& n, longnumber& d, longnumber& p, longnumber& q) {
  longnumber three, product;
  three.setint(3);
  // Both must be at least 3 and differ; p equal to q would make n a square.
  if (p.compnum(three) < 0 || q.compnum(three) < 0 || p.compnum(q) == 0) {
    return malformed("p and q are not two different primes");
  }
  // n must equal p * q exactly, so the product is multiplied out and compared with n.
  product.copynum(p);
  product.squeezemul(q);
  product.countlen(true);
  if (product.compnum(n) != 0) return malformed("n is not the product of p and q");
  // A damaged p or q that still multiplies to n may pass the key test with
  // its one test value; a few rounds tell a damaged number from a prime.
  if (!isprime(p, load_prime_rounds) || !isprime(q, load_prime_rounds)) return malformed("p or q is not a prime");
  longnumber zero;
  // d equal to zero, or not below n, is refused.
  if (d.compnum(zero) == 0 || d.compnum(n) >= 0) return malformed("d is not between 0 and n");
  return {};
}

Result<std::string_view> private_line(Scanner& scanner, std::string_view field) {
  const std::string name(field);
  // Whether the scanner is at its end tells truncation from a missing line: a text ending right
  // after "name: X\n" reports that it ends before the e line.
  if (!scanner.take(name + ": ")) {
    return malformed(scanner.at_end() ? "damaged private key file: it ends before the " + name + " line (truncated?)"
                                      : "damaged private key file: the " + name + " line is missing");
  }
  // The value runs to the line feed; a last line without its line feed counts as truncated.
  std::optional<std::string_view> value = scanner.until("\n");
  if (!value) return malformed("damaged private key file: it ends inside the " + name + " line (truncated?)");
  return *value;
}

Result<FileText> read_key_text(const std::string& path) {
  InputFile input;
  if (!input.open(path)) return Failed(input.failure());
  std::optional<std::uint64_t> size = input.size();
  // key_file_limit / 1024 is 64, so the reason reads "larger than 64 KiB".
  const std::string too_large = "larger than " + std::to_string(key_file_limit / 1024) + " KiB: not a key file";
  // When the size is known, a file over the limit is refused before any read.
  if (size && *size > key_file_limit) return malformed(too_large);
  // One byte more than allowed tells a file that grew meanwhile.
  SecretBytes buffer(key_file_limit + 1);
  // Asks for limit + 1 bytes: a result of 65537 shows the file is too large even when its size was
  // unknown or has changed.
  const std::size_t got = input.read(buffer.data(), buffer.size());
  if (input.failed()) return Failed(input.failure());
  if (got > key_file_limit) return malformed(too_large);
  std::optional<SourceAttributes> attributes = input.attributes();
  // Only the bytes read are copied; the mode is 0 when the attributes are unknown.
  FileText text{SecretBytes(buffer.data(), got), attributes ? attributes->mode : 0};
  return text;
}

// Compares only the shared stem, so version 1 and protected files both count as private here;
// private_format_line tells them apart.
bool looks_private(std::string_view text) { return text.substr(0, private_format_stem.size()) == private_format_stem; }

Outcome write_text(const std::string& path, const std::string& text, Replace replace, std::optional<unsigned> mode) {
  AtomicOutput output;
  // Set before open, so the committed file has this mode even when it replaces another.
  if (mode) output.set_final_mode(*mode);
  if (!output.open(path, replace)) return output.failure();
  // Commit runs only after the whole text is written, and a failed write returns before any
  // commit.
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    return output.failure();
  }
  return Outcome::done();
}

}  // namespace key_text

using namespace key_text;

bool valid_key_id(std::string_view id) {
  if (id.empty() || id.size() > key_text_limit || id[0] == '.' || id[0] == '-') return false;
  for (char c : id) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    // Only the listed ASCII bytes pass, so a slash, a space or any non-ASCII byte makes the id
    // invalid.
    if (!letter && !digit && c != '.' && c != '_' && c != '-' && c != '+' && c != '@') return false;
  }
  return true;
}

bool valid_key_name(std::string_view name) { return valid_text(name); }

std::string public_key_text(const keyset& key) {
  // The separators must match those read_public_key expects byte for byte, and the text ends in a
  // space with no line end.
  return "id: " + key.id + "  Name: " + key.name + "  \n e: " + decimal(key.e) + "  n: " + decimal(key.n) + " ";
}

std::string private_key_text(const keyset& key) {
  // The fields go in the fixed order read_private_key expects.
  std::string text = std::string(private_key_format) + "\n";
  text += "id: " + key.id + "\n";
  text += "name: " + key.name + "\n";
  const std::pair<const char*, const longnumber*> numbers[] = {
      {"e", &key.e}, {"n", &key.n}, {"d", &key.d}, {"p", &key.p}, {"q", &key.q}};
  for (const auto& [field, number] : numbers) {
    std::string digits = decimal(*number);
    text += std::string(field) + ": " + digits + "\n";
    // Each number's digits are wiped once appended; text still holds them until the caller wipes
    // it, as write_private_key_file does.
    secure_wipe(digits.data(), digits.size());
  }
  return text;
}

std::string key_fingerprint(const keyset& key) {
  const std::string text = public_key_text(key);
  // It only picks the fastest code for this processor: the digest is the same without it.
  [[maybe_unused]] const int started = sodium_init();
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  static constexpr char digits[] = "0123456789abcdef";
  std::string fingerprint;
  // Takes 16 of the 32 digest bytes and adds a space after every two of them, giving 8 groups of 4
  // digits.
  for (std::size_t i = 0; i < 16; ++i) {
    if (i > 0 && i % 2 == 0) fingerprint.push_back(' ');
    // High nibble first: byte 0x1a becomes "1a".
    fingerprint.push_back(digits[digest[i] >> 4]);
    fingerprint.push_back(digits[digest[i] & 15]);
  }
  return fingerprint;
}

namespace {

Result<keyset> read_public_key(std::string_view text) {
  Scanner scanner(text);
  if (!scanner.take("id: ")) return malformed("not a key file: it does not start with \"id: \"");
  // The id is everything up to the first "  Name: " and the name runs to "  \n e: ", so neither
  // can hold its own separator.
  std::optional<std::string_view> id = scanner.until("  Name: ");
  std::optional<std::string_view> name = id ? scanner.until("  \n e: ") : std::nullopt;
  if (!name) return malformed("damaged public key file: no \"  Name: \" and \"e: \" after the id");
  if (Result<void> names = usable_names(*id, *name); !names) return Result<keyset>(names);
  longnumber e, n;
  // An empty run of digits is refused by read_number.
  if (Result<void> read = read_number(scanner.digits(), "e", e); !read) return Result<keyset>(read);
  if (!scanner.take("  n: ")) return malformed("damaged public key file: no \"  n: \" after e");
  if (Result<void> read = read_number(scanner.digits(), "n", n); !read) return Result<keyset>(read);
  if (!scanner.take(" ")) return malformed("damaged public key file: it ends inside n (truncated?)");
  // One optional line end after n, LF or CRLF; anything else left over fails the next check.
  if (!scanner.take("\n")) scanner.take("\r\n");
  if (!scanner.at_end()) return malformed("damaged public key file: more text after n");
  // The numbers are checked only after the whole text has parsed, so a damaged layout is reported
  // before any number problem.
  if (Result<void> usable = usable_public_numbers(e, n); !usable) return Result<keyset>(usable);
  return keyset(std::string(*id), std::string(*name), largest_block_length(n), e, n);
}

// The first line of a private key text, refused unless it is version 1's.
Result<void> private_format_line(Scanner& scanner) {
  if (!scanner.take(private_format_stem)) {
    return malformed("not a private key file: it does not start with \"" + std::string(private_key_format) + "\"");
  }
  std::optional<std::string_view> version = scanner.until("\n");
  if (!version) return malformed("damaged private key file: it ends inside its first line (truncated?)");
  // The protected format is compared on its own to give the passphrase reason; both comparisons
  // look only at what follows the shared stem.
  if (*version == std::string_view(protected_key_format).substr(private_format_stem.size())) {
    return malformed("protected by a passphrase: it opens only with the passphrase");
  }
  if (*version != std::string_view(private_key_format).substr(private_format_stem.size())) {
    return malformed("a private key file of another format version: this mites reads \"" +
                     std::string(private_key_format) + "\"");
  }
  return {};
}

Result<keyset> read_private_key(std::string_view text) {
  Scanner scanner(text);
  if (Result<void> format = private_format_line(scanner); !format) return Result<keyset>(format);
  Result<std::string_view> id = private_line(scanner, "id");
  if (!id) return Result<keyset>(id);
  Result<std::string_view> name = private_line(scanner, "name");
  if (!name) return Result<keyset>(name);
  if (Result<void> names = usable_names(*id, *name); !names) return Result<keyset>(names);

  longnumber e, n, d, p, q;
  // Each number must be the next line, in this order.
  const std::pair<const char*, longnumber*> numbers[] = {{"e", &e}, {"n", &n}, {"d", &d}, {"p", &p}, {"q", &q}};
  for (const auto& [field, number] : numbers) {
    Result<std::string_view> digits = private_line(scanner, field);
    if (!digits) return Result<keyset>(digits);
    if (Result<void> read = read_number(*digits, field, *number); !read) return Result<keyset>(read);
  }
  // Nothing may follow the q line's line feed, not even a blank line.
  if (!scanner.at_end()) return malformed("damaged private key file: more text after the q line");
  if (Result<void> usable = usable_public_numbers(e, n); !usable) return Result<keyset>(usable);
  if (Result<void> usable = usable_private_numbers(n, d, p, q); !usable) return Result<keyset>(usable);
  // The constructor tests the key through p and q and sets its state; any state other than
  // tested_by_primes is refused.
  keyset key(std::string(*id), std::string(*name), 0, e, p, q, d);
  if (key.state != key_state::tested_by_primes) {
    return malformed("the key set fails its test: d, p and q do not belong to e and n");
  }
  return key;
}

}  // namespace

Result<keyset> parse_public_key(std::string_view text) {
  return guard_engine([&] { return read_public_key(text); });
}

Result<keyset> parse_private_key(std::string_view text) {
  return guard_engine([&] { return read_private_key(text); });
}

Result<LoadedKey> load_key_file(const std::string& path) {
  return guard_engine([&]() -> Result<LoadedKey> {
    Result<FileText> text = read_key_text(path);
    if (!text) return Result<LoadedKey>(text);
    // Chosen by the stem alone: a protected file goes to read_private_key and gets its passphrase
    // reason.
    const bool is_private = looks_private(text->view());
    Result<keyset> key = is_private ? read_private_key(text->view()) : read_public_key(text->view());
    if (!key) return Result<LoadedKey>(key);
    return LoadedKey{*key, is_private};
  });
}

Result<keyset> load_public_key(const std::string& path) {
  return guard_engine([&]() -> Result<keyset> {
    Result<FileText> text = read_key_text(path);
    if (!text) return Result<keyset>(text);
    // A private key file is refused before any parsing.
    if (looks_private(text->view())) {
      return malformed("holds a private key set: give its public key file (" + std::string(public_key_extension) +
                       ")");
    }
    return read_public_key(text->view());
  });
}

Result<FileText> key_text::read_private_key_text(const std::string& path) {
  Result<FileText> text = read_key_text(path);
  if (!text) return text;
  // A public key file is recognised by its "id: " start; any other text goes on, and
  // read_private_key gives its own reason for it.
  if (text->view().substr(0, 4) == "id: ") {
    return malformed("holds only the public part of a key set: give the private key file (" +
                     std::string(private_key_extension) + ")");
  }
  return text;
}

Result<keyset> load_private_key(const std::string& path) {
  return guard_engine([&]() -> Result<keyset> {
    Result<FileText> text = read_private_key_text(path);
    if (!text) return Result<keyset>(text);
    return read_private_key(text->view());
  });
}

Outcome write_public_key_file(const std::string& path, const keyset& key, Replace replace) {
  return guard_engine([&] { return write_text(path, public_key_text(key), replace, std::nullopt); });
}

Outcome write_private_key_file(const std::string& path, const keyset& key, Replace replace) {
  return guard_engine([&] {
    std::string text = private_key_text(key);
    // The text is wiped after writing, whether it succeeded or not.
    Outcome outcome = write_text(path, text, replace, private_file_mode);
    secure_wipe(text.data(), text.size());
    return outcome;
  });
}

}  // namespace mites
