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
#include "common/outcome.h"
#include "common/result.h"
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
Failure name_refusal(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      has_control_character(name)) {
    return Failure::not_a_hideable_name;
  }
  if (!one_byte_characters(name)) return Failure::wide_characters;
  return Failure::none;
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
Failure hiding_refusal(const std::string& name) {
  if (Failure refusal = name_refusal(name); refusal != Failure::none) return refusal;
  if (name.back() == extension_dot) return Failure::trailing_dot;
  return Failure::none;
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

// A failed conversion (no memory), whose message has been shown.
Failed not_renamed() { return Failed(Failure::other, "not renamed"); }

// The name a hidden name stands for under key, or why it is no name hidden under key.
Result<std::string> decipher_hex(const std::string& hex, longnumber& key) {
  if (!is_hex_text(hex)) return Failed(Failure::not_hidden_name);
  longnumber value(8);
  if (!value.fromhex(hex)) return not_renamed();
  value.countlen(true);
  // every hidden name is the text of at least two bytes
  if (value.len < 2) return Failed(Failure::not_hidden_name);
  if (!lndecipher(value, key) || !value.trimnum()) return not_renamed();
  std::string text;
  value.tostring(text, false);
  // A wrong key restores bytes, not a name: refuse anything hiding never
  // produces, above all what could leave the folder or never be named again.
  // The check is on the name without its trailing dot, as it gets renamed:
  // the text "..." would otherwise become "..". A name ending in a dot is let
  // through: "x.." comes from a name hidden before such names were refused.
  std::string name = text_name(text);
  if (has_zero_byte(value) || text.find(extension_dot, 1) == std::string::npos ||
      name_refusal(name) != Failure::none) {
    return Failed(Failure::wrong_name_key);
  }
  return name;
}

bool key_has_bytes(longnumber& key) {
  key.countlen();
  return key.len > 0;
}

// Renames without ever replacing a file, also not one that appears meanwhile.
Result<std::string> rename_new(const std::string& from, const std::string& to) {
  const int error = rename_no_replace(from, to);
  if (error == 0) return to;
  if (error == EEXIST) return Failed(Failure::output_exists, to + " exists already");
  return Result<std::string>(Outcome::failed(Failure::rename_failed, error));
}

// The hexadecimal text of the name in path enciphered under key, checked to
// decipher back to exactly that name; the length is not checked.
Result<std::string> hidden_text(const std::string& name, longnumber& key) {
  if (!key_has_bytes(key)) return Failed(Failure::empty_key);
  if (Failure refusal = hiding_refusal(name); refusal != Failure::none) return Failed(refusal);
  std::optional<std::string> hex = encipher_text(name_text(name), key);
  if (!hex) return not_renamed();
  // Two zero bytes on top of the enciphered number vanish from its text, and
  // the shorter text deciphers to something else: such a name would be lost.
  Result<std::string> back = decipher_hex(*hex, key);
  if (back.failure() == Failure::other) return Result<std::string>(back);
  if (!back || *back != name) return Failed(Failure::cannot_hide);
  return std::move(*hex);
}

// Each byte of the name takes two digits: refused here rather than by the
// rename, which would only say the name is too long.
Result<std::string> fitting_path(const std::string& folder, const std::string& hex) {
  if (std::size_t name_max = longest_name(folder); hex.size() > name_max) {
    return Failed(Failure::hidden_name_too_long, "its hidden name would have " + std::to_string(hex.size()) +
                                                     " bytes, longer than the file system allows (" +
                                                     std::to_string(name_max) + ")");
  }
  return join_path(folder, hex);
}

Result<std::string> restored_name(const std::string& name, longnumber& key) {
  if (!key_has_bytes(key)) return Failed(Failure::empty_key);
  return decipher_hex(name, key);
}

// Shows why a name was not renamed; a failed conversion has shown its own
// message. hex is the hidden name when it is known, newpath the new path.
void show_refusal(const Failed& failed, const std::string& path, const std::string& hex, const std::string& newpath) {
  switch (failed.outcome().failure) {
    case Failure::empty_key:
      shownews(tr("The key is zero: it has no bytes to encipher with. Nothing was changed."));
      return;
    case Failure::not_a_hideable_name:
      shownews(tr("This name cannot be hidden (empty, a dot name or a control character): \n nothing renamed!\n") +
               path);
      return;
    case Failure::wide_characters:
      shownews(tr("text has characters above 255:\n they do not fit one byte each"));
      return;
    case Failure::trailing_dot:
      shownews(tr("A name ending in a dot cannot be hidden: it would come back without the dot.\n nothing "
                  "renamed!\n") +
               path);
      return;
    case Failure::hidden_name_too_long:
      shownews(tr("The hidden name would have ") + std::to_string(hex.size()) +
               tr(" bytes, longer than the file system allows (") +
               std::to_string(longest_name(split_path(path).folder)) + tr("):\n nothing renamed!\n") + path);
      return;
    case Failure::cannot_hide:
      shownews(tr("This name cannot be hidden under this key: its hidden name would not come back.\n nothing "
                  "renamed!\n") +
               path);
      return;
    case Failure::not_hidden_name:
      shownews(tr("Not a hidden name: \n") + split_path(path).name);
      return;
    case Failure::wrong_name_key:
      shownews(tr("The restored name is no file name (wrong key?): \n nothing renamed!"));
      return;
    case Failure::output_exists:
      shownews(tr("A file of the new name exists already: \n nothing renamed!\n") + newpath);
      return;
    case Failure::rename_failed:
      shownews(tr("Could not rename the file: \n") + path + "\n" +
               std::system_category().message(failed.outcome().error));
      return;
    default:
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
    show_refusal(Failed(Failure::empty_key), {}, {}, {});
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

Result<std::string> hidden_path(const std::string& path, longnumber& key) {
  return guard_engine([&]() -> Result<std::string> {
    const SplitPath split = split_path(path);
    Result<std::string> hex = hidden_text(split.name, key);
    if (!hex) return hex;
    return fitting_path(split.folder, *hex);
  });
}

Result<std::string> restored_path(const std::string& path, longnumber& key) {
  return guard_engine([&]() -> Result<std::string> {
    const SplitPath split = split_path(path);
    Result<std::string> name = restored_name(split.name, key);
    if (!name) return name;
    return join_path(split.folder, *name);
  });
}

Result<std::string> hide_name(const std::string& path, longnumber& key) {
  Result<std::string> newpath = hidden_path(path, key);
  if (!newpath) return newpath;
  return guard_engine([&] { return rename_new(path, *newpath); });
}

Result<std::string> unhide_name(const std::string& path, longnumber& key) {
  Result<std::string> newpath = restored_path(path, key);
  if (!newpath) return newpath;
  return guard_engine([&] { return rename_new(path, *newpath); });
}

// The steps of encname and decname show their refusals as they go, which
// needs what each step learned (the hidden name, the new path); the guard
// keeps an exception inside, as a false.
bool encname(const std::string& path, longnumber& key, std::string* newpath) {
  return guard_engine([&] {
    const SplitPath split = split_path(path);
    Result<std::string> hex = hidden_text(split.name, key);
    if (!hex) {
      show_refusal(hex.failed(), path, {}, {});
      return hex.outcome();
    }
    const std::string hidden = join_path(split.folder, *hex);
    if (newpath != nullptr) *newpath = hidden;
    Result<std::string> renamed = fitting_path(split.folder, *hex);
    if (renamed) renamed = rename_new(path, hidden);
    if (!renamed) show_refusal(renamed.failed(), path, *hex, hidden);
    return renamed.outcome();
  }).ok();
}

bool decname(const std::string& path, longnumber& key, std::string* newpath) {
  return guard_engine([&] {
    Result<std::string> restored = restored_path(path, key);
    if (!restored) {
      show_refusal(restored.failed(), path, {}, {});
      return restored.outcome();
    }
    if (newpath != nullptr) *newpath = *restored;
    shownews(split_path(*restored).name);  // the restored name, also when the rename fails
    Result<std::string> renamed = rename_new(path, *restored);
    if (!renamed) show_refusal(renamed.failed(), path, {}, *restored);
    return renamed.outcome();
  }).ok();
}

}  // namespace mites
