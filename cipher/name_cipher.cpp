#include "cipher/name_cipher.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/files.h"
#include "common/news.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "mix/keyed.h"

namespace mites {

namespace {

// A path split at its last separator; folder is empty for a bare name.
struct SplitPath {
  std::string folder;
  std::string name;
};

SplitPath split_path(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// The folder, the separator (only where there is a folder) and the name.
std::string join_path(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// True when a zero byte stands inside the value, where no name has one.
bool has_zero_byte(const longnumber& value) {
  for (std::uint32_t i = 0; i < value.len; ++i) {
    if (value.buf[i] == 0) return true;
  }
  return false;
}

bool key_has_bytes(longnumber& key) {
  key.countlen();
  if (key.len > 0) return true;
  shownews(tr("The key is zero: it has no bytes to encipher with. Nothing was changed."));
  return false;
}

// Renames without ever replacing an existing file.
bool rename_new(const std::string& from, const std::string& to) {
  if (path_exists(to)) {
    shownews(tr("A file of the new name exists already: \n nothing renamed!\n") + to);
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    shownews(tr("Could not rename the file: \n") + from);
    return false;
  }
  return true;
}

// One Feistel round on the W bytes of data with the halves L = 0..h-1, R = h..W-1.
void feistel_rounds(byte* data, byte* work, std::int32_t h, longnumber& key, int count, const SecretBytes& stretched,
                    int rounds) {
  const auto half_bytes = static_cast<std::size_t>(h);
  const auto klen = static_cast<std::int32_t>(key.len);
  const auto slen = static_cast<std::int32_t>(stretched.size());
  for (int round = 0; round < rounds; ++round) {  // (L, R) -> (R, F(R) XOR L)
    std::memcpy(work, data + h, half_bytes);
    std::memcpy(work + h, data + h, half_bytes);
    roundfun(h, klen, work + h, key.buf, count, slen, stretched.data());
    for (std::int32_t k = 0; k < h; ++k) work[h + k] ^= data[k];
    std::memcpy(data, work, 2 * half_bytes);
  }
  for (int round = 0; round > rounds; --round) {  // (L, R) -> (F(L) XOR R, L)
    std::memcpy(work, data, half_bytes);
    std::memcpy(work + h, data, half_bytes);
    roundfun(h, klen, work, key.buf, count, slen, stretched.data());
    for (std::int32_t k = 0; k < h; ++k) work[k] ^= data[h + k];
    std::memcpy(data, work, 2 * half_bytes);
  }
}

}  // namespace

bool lnfeistel(longnumber& x, longnumber& key, int count, int rounds) {
  std::uint32_t width = x.len;
  if (width <= 1) {
    shownews(tr("longnumber too small"));
    return false;
  }
  if (!key_has_bytes(key)) return false;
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
  feistel_rounds(data.data(), work.data(), static_cast<std::int32_t>(width / 2), key, count, *stretched, rounds);
  std::memcpy(x.buf, data.data(), width);
  x.counted = false;  // the bytes changed; the next count must look at them
  return true;
}

bool lnencipher(longnumber& x, longnumber& key) { return lnfeistel(x, key, 5, 3); }

bool lndecipher(longnumber& x, longnumber& key) { return lnfeistel(x, key, 5, -3); }

bool encname(const std::string& path, longnumber& key, std::string* newpath) {
  if (!key_has_bytes(key)) return false;
  SplitPath split = split_path(path);
  // the name and its extension are joined by a dot again, also when there is no extension
  std::size_t dot = split.name.find_last_of('.');
  std::string text = dot == std::string::npos || dot == 0 ? split.name + tr(".")
                                                          : split.name.substr(0, dot) + tr(".") + split.name.substr(dot + 1);
  longnumber value(8);
  if (!value.fromstring(text)) return false;
  if (!lnencipher(value, key)) return false;
  std::string hex;
  if (!value.tohex(hex)) return false;
  std::string hidden = join_path(split.folder, hex);
  if (newpath != nullptr) *newpath = hidden;
  return rename_new(path, hidden);
}

bool decname(const std::string& path, longnumber& key, std::string* newpath) {
  if (!key_has_bytes(key)) return false;
  SplitPath split = split_path(path);
  std::string hex = split.name.substr(0, split.name.find_last_of('.'));
  longnumber value(8);
  if (hex.empty()) {
    shownews(tr("Not a hidden name: \n") + split.name);
    return false;
  }
  if (!value.fromhex(hex)) return false;  // it has said why
  value.countlen(true);
  if (!lndecipher(value, key)) return false;
  value.countlen(true);
  value.trimnum();
  std::string restored;
  value.tostring(restored, true);
  // a wrong key restores bytes, not a name: nothing that could leave the folder
  if (restored.empty() || restored == "." || restored == ".." || restored.find('/') != std::string::npos ||
      has_zero_byte(value)) {
    shownews(tr("The restored name is no file name (wrong key?): \n nothing renamed!"));
    return false;
  }
  std::string plain = join_path(split.folder, restored);
  if (newpath != nullptr) *newpath = plain;
  return rename_new(path, plain);
}

}  // namespace mites
