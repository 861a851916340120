/*
 * Helpers for the command-line tests: they snapshot a folder as a map from each entry name to its
 * bytes, for before-and-after comparison, and print snapshots and mode-and-time stamps briefly in
 * gtest messages. They also copy folders, count deleted '#' temporaries a process still holds
 * open, make FIFOs, read and set permission bits and modification times, and write seeded random
 * files. Failing mkfifo, lstat, chmod or utimensat calls throw runtime_error.
 */
#include "cli/cli_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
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
    state.files[name] = bytes;
  }
  return state;
}

void PrintTo(const FolderState& state, std::ostream* out) {
  *out << "{";
  const char* separator = " ";
  for (const auto& [name, bytes] : state.files) {
    // The content is printed as a hash rather than as bytes, so a 1 MiB file stays one short line;
    // std::dec restores the stream afterwards.
    std::string content(bytes.begin(), bytes.end());
    *out << separator << testing::PrintToString(name) << " (" << bytes.size() << " bytes, content #" << std::hex
         << std::hash<std::string>{}(content) << std::dec << ")";
    separator = ", ";
  }
  *out << " }";
}

void copy_folder(const TempDir& from, const TempDir& to) {
  std::filesystem::copy(from.path(), to.path(), std::filesystem::copy_options::recursive);
}

std::size_t unnamed_files_open(pid_t pid, const std::string& folder) {
  std::size_t count = 0;
  std::error_code gone;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  // A process that holds a key may not be looked into by its own user; only
  // root sees its files, so such a test must run as root, as CI does.
  if (access(fds.c_str(), R_OK | X_OK) != 0 && errno == EACCES) {
    throw std::runtime_error("cannot see the files of process " + std::to_string(pid) + " (it holds a key): run as root");
  }
  // With the error code, a process that has already exited yields no entries and a count of 0
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(fds, gone)) {
    std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
    const std::string deleted = " (deleted)";
    // Only a target like folder + "/#t1 (deleted)" counts; "/#t1" without the suffix is still
    // named and is skipped.
    if (target.rfind(folder + "/#", 0) == 0 && target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
      ++count;
    }
  }
  return count;
}

void make_fifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed: " + path);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the type, so 0100644
  // becomes 0644.
  return info.st_mode & 07777;
}

ModeAndTime mode_and_time(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed: " + path);
  return {static_cast<mode_t>(info.st_mode & 07777), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

void set_mode_and_time(const std::string& path, const ModeAndTime& wanted) {
  // Both access and modification times get the wanted value; chmod and utimensat with flags 0
  // follow links, unlike lstat above.
  const timespec times[2] = {{wanted.seconds, wanted.nanoseconds}, {wanted.seconds, wanted.nanoseconds}};
  if (chmod(path.c_str(), wanted.mode) != 0 || utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set mode and time: " + path);
  }
}

void PrintTo(const ModeAndTime& stamp, std::ostream* out) {
  *out << "mode " << std::oct << stamp.mode << std::dec << ", modified " << stamp.seconds << "."
       << stamp.nanoseconds;
}

void write_random_file(const std::string& path, std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run.
  std::mt19937_64 generator(seed);
  write_file(path, random_bytes(generator, size));
}

}  // namespace mites::test
