// Feeds arbitrary bytes to readlonufil as a long-number file. Any regular file
// reads: its bytes are the value, least significant first (zero bytes on top
// count for nothing), except that an empty file leaves the value as it was.
// The record keeps its cache rules, writelonufil writes the value's bytes and
// one zero byte, and that file reads back as the same value.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "longnum/longnumber.h"

namespace {

using mites::longnumber;
using mites::fuzz::cache_ok;
using mites::fuzz::check;

using Bytes = std::vector<std::uint8_t>;

// A value the record holds before the read, which an empty file must leave alone.
constexpr std::uint32_t earlier_value = 0x5eed;

Bytes significant_bytes(const std::uint8_t* data, std::size_t size) {
  while (size > 0 && data[size - 1] == 0) --size;
  return {data, data + size};
}

Bytes value_of(longnumber& x) {
  x.countlen(true);
  return {x.buf, x.buf + x.len};
}

Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void check_written_back(longnumber& x, const Bytes& value, const std::string& path) {
  check(x.writelonufil(path), "writelonufil failed in a private folder");
  Bytes expected = value;
  expected.push_back(0);
  check(file_bytes(path) == expected, "the written file is not the value's bytes and one zero byte");
  longnumber back(3);
  check(back.readlonufil(path), "the written file does not read");
  check(cache_ok(back), "the record read back breaks its cache rules");
  check(value_of(back) == value, "the written file reads as another value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mites::fuzz::silence_news();
  const std::string& folder = mites::fuzz::work_folder("lonufil");
  const std::string input = folder + "/number";
  const std::string output = folder + "/written";
  mites::fuzz::write_bytes(input, data, size);

  longnumber x(8);
  x.setint(earlier_value);
  check(x.readlonufil(input), "a regular file does not read");
  check(cache_ok(x), "the record read breaks its cache rules");
  const std::uint8_t earlier[] = {earlier_value & 0xff, earlier_value >> 8};
  const Bytes expected = size == 0 ? Bytes(earlier, earlier + 2) : significant_bytes(data, size);
  const Bytes value = value_of(x);
  check(value == expected, "the value read is not the file's bytes");

  check_written_back(x, value, output);

  std::filesystem::remove(input);
  std::filesystem::remove(output);
  check(mites::fuzz::folder_is_empty(folder), "a temporary file was left behind");
  return 0;
}
