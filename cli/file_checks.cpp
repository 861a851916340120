#include "cli/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "cipher/file_cipher.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/translate.h"

namespace mites::cli {

Outcome check_input(const std::string& path, bool source_removed) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return Outcome::failed(Failure::cannot_open_input, errno);
  if (S_ISLNK(info.st_mode)) {
    if (source_removed) return Outcome::failed(Failure::symbolic_link);
    if (stat(path.c_str(), &info) != 0) return Outcome::failed(Failure::cannot_open_input, errno);
  }
  if (S_ISDIR(info.st_mode)) return Outcome::failed(Failure::is_folder);
  if (!S_ISREG(info.st_mode)) return Outcome::failed(Failure::not_regular_file);
  // Opened and closed at once, only to learn whether reading is allowed;
  // O_NONBLOCK so that a FIFO put in its place meanwhile cannot hold us.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Outcome::failed(Failure::cannot_open_input, errno);
  close(fd);
  return Outcome::done();
}

namespace {

std::string megabytes(std::uint64_t bytes) {
  return filled(tr("%d MB"), {std::to_string((bytes + (1u << 20) - 1) >> 20)});
}

// The folder of a path as a user would name it.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the output of work fits its file system; says why not.
bool room_for_output(const PlannedFile& work) {
  if (work.output.empty() || work.expected_size == 0) return true;
  // A file system that cannot be asked is left to the writing, which fails safely.
  const std::optional<FileSystemRoom> room = room_for(work.output);
  if (!room) return true;
  const Outcome fits = check_room(*room, work.expected_size);
  if (fits.ok()) return true;
  const std::string folder = folder_of(work.output);
  if (fits.failure == Failure::no_space) {
    say(filled(tr("not enough space on %s: %s needed, %s free"),
               {folder, megabytes(work.expected_size), megabytes(room->free_bytes)}));
  } else {
    say(filled(tr("%s: %s is too large for the file system of %s (at most %s a file)"),
               {work.output, megabytes(work.expected_size), folder, megabytes(room->largest_file)}));
  }
  return false;
}

}  // namespace

std::uint64_t file_size_or_zero(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

std::vector<PlannedFile> checked_work(const std::vector<PlannedFile>& all, bool force, bool source_removed,
                                      bool& failed) {
  std::vector<PlannedFile> usable;
  for (const PlannedFile& work : all) {
    Outcome input = check_input(work.input, source_removed);
    if (input.ok() && work.enciphered_input) input = check_enciphered_length(work.input, half);
    if (input.ok() && !work.output.empty()) input = check_output_name(work.output);
    if (input.ok() && !work.output.empty() && same_file(work.input, work.output)) {
      input = Outcome::failed(Failure::output_is_input);
    }
    if (!input.ok()) {
      report_failure(work.name(), input, work.output);
      failed = true;
    } else if (!room_for_output(work)) {
      failed = true;
    } else if (!force && !work.output.empty() && path_exists(work.output)) {
      say_output_exists(work.output);
      failed = true;
    } else {
      usable.push_back(work);
    }
  }
  return usable;
}

}  // namespace mites::cli
