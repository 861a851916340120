// Helpers shared by the test suites.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <ostream>

#include "common/outcome.h"
#include "common/result.h"

namespace mites {
// Outcomes in test failures: the cause and its text.
inline void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "Failure " << static_cast<int>(outcome.failure) << " (" << describe(outcome) << ")";
}
// Results in test failures: "a value", or the cause and its text.
template <typename T>
void PrintTo(const Result<T>& result, std::ostream* out) {
  if (result.ok()) {
    *out << "a value";
  } else {
    *out << "Failure " << static_cast<int>(result.failure()) << " (" << describe(result) << ")";
  }
}
}  // namespace mites

namespace mites::test {

using Bytes = std::vector<std::uint8_t>;

// "61 62 63" -> {0x61, 0x62, 0x63}; spaces are ignored.
Bytes from_hex(const std::string& text);
std::string to_hex(const Bytes& bytes);

Bytes random_bytes(std::mt19937_64& generator, std::size_t size);

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes text_bytes(const std::string& text);

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // The names of the entries in the folder, sorted.
  std::vector<std::string> entries() const;
  // A path of exactly length bytes in this folder, its last name name_length
  // bytes long (at most 255), under as many folders of long names as it
  // takes; the folders are made, the file is not.
  std::string deep_path(std::size_t length, std::size_t name_length = 100) const;

 private:
  std::filesystem::path path_;
};

// Whether the test runs with the power to read any file, so that a file
// without read permission cannot show a refusal.
bool reads_everything();

}  // namespace mites::test
