/*
 * Helpers for the tests: hex text to bytes and back, seeded random bytes, whole-file reads and
 * writes that throw on failure, and a temporary folder that is made unique on construction and
 * removed with its contents on destruction. The folder can list its entries and build paths of an
 * exact length under long-named folders it creates.
 */
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mites::test {

Bytes from_hex(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    // Spaces are dropped before pairing, so "6 1" reads as 0x61; an odd trailing digit is ignored.
    if (c != ' ') digits.push_back(c);
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string to_hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 15]);
  }
  return text;
}

Bytes random_bytes(std::mt19937_64& generator, std::size_t size) {
  Bytes bytes(size);
  // Each byte keeps the low 8 bits of one 64-bit draw, so a given seed always yields the same
  // bytes.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mites-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place with a unique suffix and creates the folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added back on the folder first, so removal still works after a test took
  // them away; errors are ignored because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempDir::deep_path(std::size_t length, std::size_t name_length) const {
  std::string folder = path_.string();
  // Each folder takes its name and a slash; a single byte left over goes to
  // the file's name, since no folder has an empty name.
  while (folder.size() + 1 + name_length + 1 < length) {
    // Example: with a 20-byte path_, length 300 and name_length 100, one folder of 178 bytes makes
    // folder 199 bytes long, the loop stops, and the file gets 300 - 199 - 1 = 100 bytes.
    const std::size_t room = length - name_length - folder.size() - 2;
    folder.append(1, '/').append(room > 200 ? 200 : room, 'd');
    std::filesystem::create_directory(folder);
  }
  std::string path = folder;
  path.append(1, '/').append(length - folder.size() - 1, 'f');
  // The leftover name can be one byte longer than name_length, so a name over 255 bytes is refused
  // here.
  if (path.size() != length || length - folder.size() - 1 > 255) {
    throw std::logic_error("deep_path cannot make a path of that length here");
  }
  return path;
}

// Effective user id 0 is root, which reads files whatever their permission bits.
bool reads_everything() { return geteuid() == 0; }

}  // namespace mites::test
