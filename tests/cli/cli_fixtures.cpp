#include "cli/cli_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace mites::test {

FolderState folder_state(const TempDir& dir) {
  FolderState state;
  for (const std::string& name : dir.entries()) {
    std::filesystem::path path = dir.path() / name;
    Bytes bytes;
    // A file the test may not read counts by its name alone.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path)) && access(path.c_str(), R_OK) == 0) {
      bytes = read_file(path);
    }
    state[name] = bytes;
  }
  return state;
}

void make_fifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed: " + path);
  return info.st_mode & 07777;
}

void write_random_file(const std::string& path, std::size_t size, unsigned seed) {
  std::mt19937_64 generator(seed);
  write_file(path, random_bytes(generator, size));
}

bool reads_everything() { return geteuid() == 0; }

}  // namespace mites::test
