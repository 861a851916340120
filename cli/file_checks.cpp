#include "cli/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cipher/file_cipher.h"
#include "cli/terminal.h"
#include "common/cipher_settings.h"
#include "common/files.h"

namespace mites::cli {

Outcome check_input(const std::string& path, bool source_removed) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return Outcome::failed(Failure::cannot_open_input, errno);
  if (S_ISLNK(info.st_mode)) {
    if (source_removed) return Outcome::failed(Failure::symbolic_link);
    if (stat(path.c_str(), &info) != 0) return Outcome::failed(Failure::cannot_open_input, errno);
  }
  if (!S_ISREG(info.st_mode)) return Outcome::failed(Failure::not_regular_file);
  // Opened and closed at once, only to learn whether reading is allowed;
  // O_NONBLOCK so that a FIFO put in its place meanwhile cannot hold us.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Outcome::failed(Failure::cannot_open_input, errno);
  close(fd);
  return Outcome::done();
}

std::vector<PlannedFile> checked_work(const std::vector<PlannedFile>& all, bool force, bool source_removed,
                                      bool& failed) {
  std::vector<PlannedFile> usable;
  for (const PlannedFile& work : all) {
    Outcome input = check_input(work.input, source_removed);
    if (input.ok() && work.enciphered_input) input = check_enciphered_length(work.input, half);
    if (input.ok()) input = check_output_name(work.output);
    if (!input.ok()) {
      report_failure(work.input, input, work.output);
      failed = true;
    } else if (!force && path_exists(work.output)) {
      say_output_exists(work.output);
      failed = true;
    } else {
      usable.push_back(work);
    }
  }
  return usable;
}

}  // namespace mites::cli
