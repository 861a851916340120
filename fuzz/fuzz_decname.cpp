// Renames files of arbitrary names with decname, in a private folder. The
// first byte picks the mode, the second the key's length; the key's bytes
// follow and the rest is the file's name (inputs whose name no file can have
// are skipped):
//   bit 0 clear: decname on the name as it is. Whatever it decides, the file
//     keeps its bytes, the key its value, and the folder holds exactly one
//     file: the old name after a refusal, the new path's name (inside the
//     folder, never above it) after a rename;
//   bit 0 set: a name of printable characters is hidden by encname and must
//     come back from decname exactly as it was; a name ending in a dot, which
//     could not come back, must be refused.
// Only the public functions are called, so the target holds whatever
// decname's own checks of a restored name become.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cipher/name_cipher.h"
#include "fuzz/fuzz_support.h"
#include "longnum/longnumber.h"

namespace {

using mites::longnumber;
using mites::fuzz::check;

using Bytes = std::vector<std::uint8_t>;

// What the file holds: it must travel with the rename.
const Bytes contents = {'m', 'i', 't', 'e', 's', '\n'};

bool can_be_file_name(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The code point of the UTF-8 sequence at text[i], advancing i; -1 for a
// sequence that is malformed, overlong or too short.
long next_code_point(const std::string& text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  if (lead < 0xc2 || lead > 0xc3) return -1;  // only code points up to 255 matter here
  if (i >= text.size()) return -1;
  const auto next = static_cast<unsigned char>(text[i++]);
  if ((next & 0xc0) != 0x80) return -1;
  return static_cast<long>((lead & 0x1f) << 6 | (next & 0x3f));
}

// A name of well-formed UTF-8 whose characters all lie in 32..126 or
// 160..255: one byte each for encname, and nothing a name check could refuse.
bool is_printable_name(const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    const long c = next_code_point(name, i);
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) return false;
  }
  return true;
}

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// The folder holds only the file of that name, with its bytes.
void check_only_file(const std::string& folder, const std::string& name, std::string_view what) {
  check(entries(folder) == std::vector<std::string>{name}, what);
  check(file_bytes(folder + "/" + name) == contents, "the renamed file lost its bytes");
}

Bytes record_bytes(const longnumber& x) { return {x.buf, x.buf + x.size}; }

void decname_as_it_is(const std::string& folder, const std::string& name, longnumber& key) {
  const Bytes key_before = record_bytes(key);
  std::string newpath;
  const bool renamed = mites::decname(folder + "/" + name, key, &newpath);
  check(record_bytes(key) == key_before, "decname changed the key");
  if (!renamed) {
    check_only_file(folder, name, "a refused decname changed the folder");
    return;
  }
  const std::filesystem::path restored(newpath);
  check(restored.parent_path() == folder, "decname renamed out of the folder");
  check_only_file(folder, restored.filename(), "decname's new path is not the one file in the folder");
}

void hidden_name_comes_back(const std::string& folder, const std::string& name, longnumber& key) {
  if (!is_printable_name(name)) return;
  std::string hidden;
  if (!mites::encname(folder + "/" + name, key, &hidden)) {
    check_only_file(folder, name, "a refused encname changed the folder");
    return;  // a zero key, a trailing dot, or a hidden name too long for the file system
  }
  check(name.back() != '.', "encname hid a name ending in a dot, which cannot come back");
  const std::filesystem::path hidden_path(hidden);
  check(hidden_path.parent_path() == folder, "encname renamed out of the folder");
  check_only_file(folder, hidden_path.filename(), "encname's new path is not the one file in the folder");
  std::string restored;
  check(mites::decname(hidden, key, &restored), "decname refuses a name hidden by encname with the same key");
  check(restored == folder + "/" + name, "decname restores another name than encname hid");
  check_only_file(folder, name, "the restored name is not the one file in the folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mites::fuzz::silence_news();
  if (size < 2) return 0;
  const bool round_trip = (data[0] & 1) != 0;
  const std::size_t key_length = std::min<std::size_t>(data[1], size - 2);
  const std::string name(reinterpret_cast<const char*>(data) + 2 + key_length, size - 2 - key_length);
  if (!can_be_file_name(name)) return 0;
  longnumber key(8);
  key.frombytes(data + 2, static_cast<std::int32_t>(key_length));  // no bytes: the zero key, which is refused

  const std::string& folder = mites::fuzz::work_folder("decname");
  mites::fuzz::write_bytes(folder + "/" + name, contents.data(), contents.size());
  if (round_trip) {
    hidden_name_comes_back(folder, name, key);
  } else {
    decname_as_it_is(folder, name, key);
  }
  for (const std::string& left : entries(folder)) std::filesystem::remove(folder + "/" + left);
  return 0;
}
