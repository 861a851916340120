/*
 * Collects the regular files under a folder, depth first, without following symbolic links.
 * walk_folder opens the root and hands its descriptor to a Walk. Walk's folder reads and sorts one
 * folder's names, and entry stats each name relative to the parent's descriptor. entry then keeps
 * the file, lists it as passed over, or opens the folder and recurses into folder. A set of device
 * and inode pairs makes each folder walked once.
 */
#include "common/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace mites {

namespace {

class Walk {
 public:
  Walk(const std::function<bool(std::string_view)>& wanted, FolderFiles& found) : wanted_(wanted), found_(found) {}

  // Walks the folder open at fd (which this takes over) named path.
  void folder(int fd, const std::string& path) {
    struct stat info {};
    // A folder already seen, for example through a bind mount, is closed and skipped without being
    // listed; so is one that fstat cannot read.
    if (fstat(fd, &info) != 0 || !seen_.insert({info.st_dev, info.st_ino}).second) {
      close(fd);
      return;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      found_.passed_over.push_back({path, PassedOver::Why::unreadable_folder, errno});
      close(fd);
      return;
    }
    std::vector<std::string> names;
    // readdir gives null both at the end and on an error, and only errno, cleared here, tells them
    // apart; the names read before an error are still walked.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) found_.passed_over.push_back({path, PassedOver::Why::unreadable_folder, errno});
    std::sort(names.begin(), names.end());
    // Passing dirfd(dir) as the parent resolves each child inside the folder already open, not by
    // its path again, and that descriptor stays open until closedir after the loop.
    for (const std::string& name : names) entry(dirfd(dir), join(path, name), name);
    closedir(dir);
  }

 private:
  static std::string join(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
  }

  void entry(int parent, const std::string& path, const std::string& name) {
    struct stat info {};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;  // gone meanwhile
    if (S_ISLNK(info.st_mode)) {
      found_.passed_over.push_back({path, PassedOver::Why::symbolic_link});
    } else if (S_ISDIR(info.st_mode)) {
      // O_NOFOLLOW makes a folder that was replaced by a link since fstatat fail to open, so it is
      // listed as unreadable rather than followed.
      const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        found_.passed_over.push_back({path, PassedOver::Why::unreadable_folder, errno});
      } else {
        folder(fd, path);
      }
    } else if (!S_ISREG(info.st_mode)) {
      found_.passed_over.push_back({path, PassedOver::Why::not_regular_file});
    } else if (wanted_(name)) {
      found_.files.push_back(path);
    }
  }

  const std::function<bool(std::string_view)>& wanted_;
  FolderFiles& found_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

FolderFiles walk_folder(const std::string& root, const std::function<bool(std::string_view name)>& wanted) {
  FolderFiles found;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Kept before lstat, which may change errno; lstat tells a symbolic link apart, since open
    // with O_NOFOLLOW fails on one.
    const int error = errno;
    struct stat info {};
    if (lstat(root.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      found.passed_over.push_back({root, PassedOver::Why::symbolic_link});
    } else {
      found.passed_over.push_back({root, PassedOver::Why::unreadable_folder, error});
    }
    return found;
  }
  Walk(wanted, found).folder(fd, root);
  return found;
}

std::string describe(const PassedOver& passed) {
  switch (passed.why) {
    case PassedOver::Why::symbolic_link:
      return "a symbolic link is not followed";
    case PassedOver::Why::not_regular_file:
      return "not a regular file";
    case PassedOver::Why::unreadable_folder:
      break;
  }
  return std::strerror(passed.error);
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace mites
