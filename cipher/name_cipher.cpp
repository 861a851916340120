#include "cipher/name_cipher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "cipher/feistel.h"
#include "common/files.h"
#include "common/news.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "mix/keyed.h"

namespace mites {

namespace {

// A path split after its last separator: folder keeps the separator (it is
// "/" for a file at the root) and is empty for a bare name.
struct SplitPath {
  std::string folder;
  std::string name;
};

SplitPath split_path(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string join_path(const std::string& folder, const std::string& name) { return folder + name; }

// True when a zero byte stands inside the value, where no name has one.
bool has_zero_byte(const longnumber& value) {
  for (std::uint32_t i = 0; i < value.len; ++i) {
    if (value.buf[i] == 0) return true;
  }
  return false;
}

bool is_hex_text(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// True when every character is well-formed UTF-8 of at most U+00FF, which is
// one byte of the enciphered number: ASCII, or C2/C3 and a continuation byte.
bool one_byte_characters(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    if (lead != 0xc2 && lead != 0xc3) return false;
    if (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xc0) != 0x80) return false;
    ++i;
  }
  return true;
}

bool has_control_character(const std::string& text) {
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) return true;
  }
  return false;
}

// Why a name may not be hidden, or none. Unhiding refuses such names, so
// hiding one would lose it.
NameFailure name_refusal(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      has_control_character(name)) {
    return NameFailure::not_a_name;
  }
  if (!one_byte_characters(name)) return NameFailure::wide_characters;
  return NameFailure::none;
}

// The dot between a name and its extension. It is part of the hidden names'
// format, so it is never translated.
constexpr char extension_dot = '.';

// The name and its extension joined by a dot, also when there is no
// extension: the text that is enciphered, which therefore always holds a dot
// after its first character.
std::string name_text(const std::string& name) {
  std::size_t dot = name.find_last_of(extension_dot);
  if (dot == std::string::npos || dot == 0) return name + extension_dot;
  return name.substr(0, dot) + extension_dot + name.substr(dot + 1);
}

// The name a deciphered text stands for: the text without the dot that
// name_text appends to a name without an extension. Such a text is the only
// one hiding makes with a dot at its end, since names ending in a dot are
// never hidden.
std::string text_name(const std::string& text) {
  if (!text.empty() && text.back() == extension_dot) return text.substr(0, text.size() - 1);
  return text;
}

// Why hiding refuses a name, or none: what unhiding would refuse, and a
// trailing dot, which unhiding would not give back.
NameFailure hiding_refusal(const std::string& name) {
  if (NameFailure refusal = name_refusal(name); refusal != NameFailure::none) return refusal;
  if (name.back() == extension_dot) return NameFailure::trailing_dot;
  return NameFailure::none;
}

// The longest name the folder's file system takes; 255, the usual limit, when
// it does not say.
std::size_t longest_name(const std::string& folder) {
  long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The hexadecimal text of text enciphered under key; none after a conversion
// failure, which has shown its message.
std::optional<std::string> encipher_text(const std::string& text, longnumber& key) {
  longnumber value(8);
  if (!value.fromstring(text) || !lnencipher(value, key)) return std::nullopt;
  std::string hex;
  if (!value.tohex(hex)) return std::nullopt;
  return hex;
}

// The name a hidden name stands for under key, or why it is no name hidden under key.
struct Restored {
  NameFailure failure = NameFailure::none;
  std::string name;
};

Restored decipher_hex(const std::string& hex, longnumber& key) {
  if (!is_hex_text(hex)) return {NameFailure::not_hidden_name, {}};
  longnumber value(8);
  if (!value.fromhex(hex)) return {NameFailure::other, {}};
  value.countlen(true);
  // every hidden name is the text of at least two bytes
  if (value.len < 2) return {NameFailure::not_hidden_name, {}};
  if (!lndecipher(value, key)) return {NameFailure::other, {}};
  if (!value.trimnum()) return {NameFailure::other, {}};
  std::string text;
  value.tostring(text, false);
  // A wrong key restores bytes, not a name: refuse anything hiding never
  // produces, above all what could leave the folder or never be named again.
  // The check is on the name without its trailing dot, as it gets renamed:
  // the text "..." would otherwise become "..". A name ending in a dot is let
  // through: "x.." comes from a name hidden before such names were refused.
  Restored restored{NameFailure::none, text_name(text)};
  if (has_zero_byte(value) || text.find(extension_dot, 1) == std::string::npos ||
      name_refusal(restored.name) != NameFailure::none) {
    return {NameFailure::wrong_key, {}};
  }
  return restored;
}

bool key_has_bytes(longnumber& key) {
  key.countlen();
  return key.len > 0;
}

// Renames without ever replacing a file, also not one that appears meanwhile.
NameOutcome rename_new(const std::string& from, const std::string& to) {
  const int error = rename_no_replace(from, to);
  if (error == 0) return {NameFailure::none, 0, to};
  if (error == EEXIST) return {NameFailure::exists, 0, to};
  return {NameFailure::rename_failed, error, to};
}

// Shows why a name was not renamed; a failed conversion has shown its own message.
void show_refusal(const NameOutcome& outcome, const std::string& path) {
  switch (outcome.failure) {
    case NameFailure::none:
    case NameFailure::other:
      return;
    case NameFailure::empty_key:
      shownews(tr("The key is zero: it has no bytes to encipher with. Nothing was changed."));
      return;
    case NameFailure::not_a_name:
      shownews(tr("This name cannot be hidden (empty, a dot name or a control character): \n nothing renamed!\n") +
               path);
      return;
    case NameFailure::wide_characters:
      shownews(tr("text has characters above 255:\n they do not fit one byte each"));
      return;
    case NameFailure::trailing_dot:
      shownews(tr("A name ending in a dot cannot be hidden: it would come back without the dot.\n nothing "
                  "renamed!\n") +
               path);
      return;
    case NameFailure::hidden_name_too_long:
      shownews(tr("The hidden name would have ") + std::to_string(split_path(outcome.newpath).name.size()) +
               tr(" bytes, longer than the file system allows (") + std::to_string(outcome.name_max) +
               tr("):\n nothing renamed!\n") + path);
      return;
    case NameFailure::cannot_hide:
      shownews(tr("This name cannot be hidden under this key: its hidden name would not come back.\n nothing "
                  "renamed!\n") +
               path);
      return;
    case NameFailure::not_hidden_name:
      shownews(tr("Not a hidden name: \n") + split_path(path).name);
      return;
    case NameFailure::wrong_key:
      shownews(tr("The restored name is no file name (wrong key?): \n nothing renamed!"));
      return;
    case NameFailure::exists:
      shownews(tr("A file of the new name exists already: \n nothing renamed!\n") + outcome.newpath);
      return;
    case NameFailure::rename_failed:
      shownews(tr("Could not rename the file: \n") + path + "\n" + std::system_category().message(outcome.error));
      return;
  }
}

}  // namespace

bool lnfeistel(longnumber& x, longnumber& key, int count, int rounds) {
  std::uint32_t width = x.len;
  if (width <= 1) {
    shownews(tr("longnumber too small"));
    return false;
  }
  if (!key_has_bytes(key)) {
    show_refusal({NameFailure::empty_key, 0, {}}, {});
    return false;
  }
  if (width % 2 != 0) {
    // the state gets one zero byte on top, so that the halves are equal
    x.trimnum();
    if (!x.resize(x.len + 1, true)) return false;
    x.buf[x.len] = 0;
    ++x.len;
    width = x.len;
  }
  std::optional<SecretBytes> stretched =
      bytmixmalloc(static_cast<std::int32_t>(key.len), key.buf, 6, static_cast<std::int32_t>(width));
  if (!stretched) return false;
  SecretBytes data(x.buf, width), work(width);
  // The round function cannot fail on a key of at least one byte.
  feistel_rounds(static_cast<std::int32_t>(width / 2), data.data(), work.data(), rounds,
                 static_cast<std::int32_t>(key.len), key.buf, count, static_cast<std::int32_t>(stretched->size()),
                 stretched->data());
  std::memcpy(x.buf, data.data(), width);
  x.counted = false;  // the bytes changed; the next count must look at them
  return true;
}

bool lnencipher(longnumber& x, longnumber& key) { return lnfeistel(x, key, 5, 3); }

bool lndecipher(longnumber& x, longnumber& key) { return lnfeistel(x, key, 5, -3); }

NameOutcome hide_name(const std::string& path, longnumber& key) {
  if (!key_has_bytes(key)) return {NameFailure::empty_key, 0, {}};
  SplitPath split = split_path(path);
  if (NameFailure refusal = hiding_refusal(split.name); refusal != NameFailure::none) return {refusal, 0, {}};
  std::optional<std::string> hex = encipher_text(name_text(split.name), key);
  if (!hex) return {NameFailure::other, 0, {}};
  // Two zero bytes on top of the enciphered number vanish from its text, and
  // the shorter text deciphers to something else: such a name would be lost.
  Restored back = decipher_hex(*hex, key);
  if (back.failure == NameFailure::other) return {NameFailure::other, 0, {}};
  if (back.failure != NameFailure::none || back.name != split.name) return {NameFailure::cannot_hide, 0, {}};
  // Each byte of the name takes two digits: refused here rather than by the
  // rename, which would only say the name is too long.
  std::string hidden_path = join_path(split.folder, *hex);
  if (std::size_t name_max = longest_name(split.folder); hex->size() > name_max) {
    return {NameFailure::hidden_name_too_long, 0, hidden_path, name_max};
  }
  return rename_new(path, hidden_path);
}

NameOutcome unhide_name(const std::string& path, longnumber& key) {
  if (!key_has_bytes(key)) return {NameFailure::empty_key, 0, {}};
  SplitPath split = split_path(path);
  Restored restored = decipher_hex(split.name, key);
  if (restored.failure != NameFailure::none) return {restored.failure, 0, {}};
  return rename_new(path, join_path(split.folder, restored.name));
}

bool encname(const std::string& path, longnumber& key, std::string* newpath) {
  NameOutcome outcome = hide_name(path, key);
  if (newpath != nullptr && !outcome.newpath.empty()) *newpath = outcome.newpath;
  show_refusal(outcome, path);
  return outcome.ok();
}

bool decname(const std::string& path, longnumber& key, std::string* newpath) {
  NameOutcome outcome = unhide_name(path, key);
  if (!outcome.newpath.empty()) {
    if (newpath != nullptr) *newpath = outcome.newpath;
    shownews(split_path(outcome.newpath).name);  // the restored name, also when the rename fails
  }
  show_refusal(outcome, path);
  return outcome.ok();
}

}  // namespace mites
