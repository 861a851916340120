// Helpers of the fuzz targets: stopping on a broken property, a private
// folder for the file readers, and the cache rules of a long number.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "common/news.h"
#include "longnum/longnumber.h"

namespace mites::fuzz {

// Reports a broken property and stops at once, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(std::string_view what) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  __builtin_trap();
}

inline void check(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

// The messages of refused inputs are expected by the thousand: they go nowhere.
inline void silence_news() {
  static const bool silenced = [] {
    set_news_sink([](std::string_view, std::string_view) {});
    return true;
  }();
  (void)silenced;
}

// Where the work folders go: the writers sync every file they commit, which
// costs nothing on a memory file system and dominates a run on a disk.
inline std::filesystem::path scratch_root() {
  const std::filesystem::path memory = "/dev/shm";
  std::error_code ignored;
  if (std::filesystem::is_directory(memory, ignored) && access(memory.c_str(), W_OK | X_OK) == 0) return memory;
  return std::filesystem::temp_directory_path();
}

// A folder of this run alone, made on first use and removed when the run ends
// normally (after a broken property it stays, with what the target left in it).
inline const std::string& work_folder(const char* tag) {
  static const std::string folder = [tag] {
    std::string pattern = (scratch_root() / (std::string("mites-fuzz-") + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
    return pattern;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)cleanup;
  return folder;
}

inline void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  check(static_cast<bool>(out), "the input file could not be written");
}

inline bool folder_is_empty(const std::string& folder) {
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

// True when the record keeps its rules: size >= len, and while counted, len
// and topbit are those of a fresh scan of all size bytes.
inline bool cache_ok(const longnumber& x) {
  if (x.len > x.size) return false;
  if (!x.counted) return true;
  std::uint32_t len = x.size;
  while (len > 0 && x.buf[len - 1] == 0) --len;
  std::int32_t topbit = -1;
  if (len > 0) {
    topbit = static_cast<std::int32_t>(8 * (len - 1));
    for (unsigned top = x.buf[len - 1]; top > 1; top >>= 1) ++topbit;
  }
  return x.len == len && x.topbit == topbit;
}

}  // namespace mites::fuzz
