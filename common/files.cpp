#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/random.h"

namespace mites {

namespace {

// The longest name a Linux file system takes for one folder entry.
constexpr std::size_t name_limit = 255;
constexpr char temporary_tail[] = ".part-XXXXXX";

std::string parent_folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bits the current umask lets through. Read from /proc where it can be:
// setting the umask to learn it would, for a moment, let another thread
// create files or choose modes under the wrong one.
mode_t umask_allows() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return 0777 & ~static_cast<mode_t>(mask);
  }
  mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

// The mode a newly created file gets under the current umask.
mode_t creation_mode() { return 0666 & umask_allows(); }

// ".NAME.part-XXXXXX" beside the target, with NAME cut so that the whole fits one name.
std::string temporary_pattern(const std::string& target) {
  std::string name = base_name(target);
  const std::size_t room = name_limit - 1 - (sizeof temporary_tail - 1);
  if (name.size() > room) name.resize(room);
  return parent_folder(target) + "/." + name + temporary_tail;
}

// The named temporaries that a signal must remove. A slot is claimed, filled,
// then published; the handler reads only published slots, with plain atomics
// that are lock-free and so safe inside a signal handler.
struct TemporarySlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 published
  char path[PATH_MAX] = {};
};
std::array<TemporarySlot, 64> temporary_slots;

std::atomic<bool> unnamed_temporaries{true};

// Set once a signal ends the process. Other threads go on working while the
// handler runs: from then on they make no named temporary, and the handler
// waits for the ones being made to get their slots before it removes them.
std::atomic<bool> ending{false};
std::atomic<int> being_named{0};

// Spans the time in which a named temporary comes to exist and is not yet in
// a slot (or is in a slot but not yet on disk).
class NamingSpan {
 public:
  NamingSpan() { being_named.fetch_add(1); }
  ~NamingSpan() { being_named.fetch_sub(1); }
  NamingSpan(const NamingSpan&) = delete;
  NamingSpan& operator=(const NamingSpan&) = delete;
  // False once the process is ending: no temporary may be made.
  bool allowed() const { return !ending.load(); }
};

// The slot that now holds path, or -1 when none is free (the temporary is
// then still removed on every ordinary way out, only not on a signal).
int register_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < temporary_slots.size(); ++i) {
    int expected = 0;
    if (temporary_slots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(temporary_slots[i].path, path.c_str(), path.size() + 1);
      temporary_slots[i].state.store(2);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void unregister_temporary(int slot) {
  if (slot < 0) return;
  temporary_slots[static_cast<std::size_t>(slot)].state.store(1);
  temporary_slots[static_cast<std::size_t>(slot)].path[0] = '\0';
  temporary_slots[static_cast<std::size_t>(slot)].state.store(0);
}

// A named temporary: created 0600 by mkostemp, removed with its slot.
int make_named_temporary(const std::string& target, std::string& path, int& slot) {
  NamingSpan span;
  if (!span.allowed()) {
    errno = EINTR;
    return -1;
  }
  std::string pattern = temporary_pattern(target);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  path = name.data();
  slot = register_temporary(path);
  return fd;
}

void remove_named_temporary(std::string& path, int& slot) {
  if (path.empty()) return;
  ::unlink(path.c_str());
  unregister_temporary(slot);
  slot = -1;
  path.clear();
}

// A fresh draw of the pattern's six X, from the operating system's generator.
std::optional<std::string> random_temporary_name(const std::string& target) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = temporary_pattern(target);
  std::uint8_t draw[6] = {};
  if (!os_random_bytes(draw, sizeof draw)) return std::nullopt;
  for (std::size_t i = 0; i < sizeof draw; ++i) name[name.size() - sizeof draw + i] = letters[draw[i] % 62];
  return name;
}

// Gives the unnamed file behind fd the name to, failing with EEXIST when it exists.
int link_unnamed(int fd, const std::string& to) {
  if (linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
  // AT_EMPTY_PATH needs a capability most users lack; the /proc link needs none.
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// The mode the output gets when it takes the target's place: the replaced
// file's own, or the ordinary mode of a new file.
mode_t final_mode(const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return creation_mode();
}

}  // namespace

InputFile::~InputFile() { close(); }

bool InputFile::open(const std::string& path) {
  close();
  failed_ = false;
  failure_ = {};
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
  // cleared again for a regular file, where it changes nothing anyway.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    failure_ = Outcome::failed(Failure::cannot_open_input, errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd_, &info) != 0) {
    failure_ = Outcome::failed(Failure::cannot_open_input, errno);
    close();
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    failure_ = Outcome::failed(Failure::not_regular_file);
    close();
    return false;
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<SourceAttributes> InputFile::attributes() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return std::nullopt;
  return SourceAttributes{info.st_mode & 0777u, info.st_uid, info.st_gid, info.st_atim, info.st_mtim};
}

void InputFile::forget_cached_pages() {
  if (fd_ >= 0) posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

std::size_t InputFile::read(std::uint8_t* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size && fd_ >= 0) {
    ssize_t got = ::read(fd_, buffer + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      failure_ = Outcome::failed(Failure::read_error, errno);
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

AtomicOutput::~AtomicOutput() { discard(); }

bool AtomicOutput::fail(Failure failure, int error) {
  failed_ = true;
  failure_ = Outcome::failed(failure, error);
  return false;
}

bool AtomicOutput::open_stream(int fd) {
  discard();
  failed_ = false;
  failure_ = {};
  target_.clear();
  stream_ = true;
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return fail(Failure::cannot_create_output, errno);
  buffer_.reserve(file_chunk_size);
  return true;
}

bool AtomicOutput::open(const std::string& target, Replace replace) {
  discard();
  failed_ = false;
  failure_ = {};
  stream_ = false;
  target_ = target;
  replace_ = replace;
  // An unnamed temporary would take the whole work and fail only at its naming.
  if (Outcome name = check_output_name(target); !name.ok()) return fail(name.failure, name.error);
  if (replace == Replace::never && path_exists(target)) return fail(Failure::output_exists, EEXIST);
  if (unnamed_temporaries.load()) fd_ = ::open(parent_folder(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ < 0) fd_ = make_named_temporary(target, temp_path_, temp_slot_);
  if (fd_ < 0) return fail(Failure::cannot_create_output, errno);
  buffer_.reserve(file_chunk_size);
  return true;
}

bool AtomicOutput::flush_buffer() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(Failure::write_error, errno);
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
  return !failed_;
}

bool AtomicOutput::write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0 || failed_) return false;
  while (size > 0) {
    std::size_t room = file_chunk_size - buffer_.size();
    std::size_t take = size < room ? size : room;
    buffer_.insert(buffer_.end(), data, data + take);
    data += take;
    size -= take;
    if (buffer_.size() == file_chunk_size && !flush_buffer()) return false;
  }
  return true;
}

int AtomicOutput::give_name() {
  if (!temp_path_.empty()) {
    if (replace_ == Replace::never) return rename_no_replace(temp_path_, target_);
    return std::rename(temp_path_.c_str(), target_.c_str()) == 0 ? 0 : errno;
  }
  if (replace_ == Replace::never) return link_unnamed(fd_, target_);
  // A link cannot replace: the unnamed file gets a named temporary of its own
  // first, which the rename then moves over the target.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Until the rename, the linked name is a temporary a signal must remove.
    NamingSpan span;
    if (!span.allowed()) return EINTR;
    std::optional<std::string> name = random_temporary_name(target_);
    if (!name) return EIO;
    temp_path_ = *name;
    temp_slot_ = register_temporary(temp_path_);
    int error = link_unnamed(fd_, temp_path_);
    if (error == 0) return std::rename(temp_path_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    unregister_temporary(temp_slot_);
    temp_slot_ = -1;
    temp_path_.clear();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

bool AtomicOutput::commit() {
  if (fd_ < 0 || failed_ || !flush_buffer()) {
    discard();
    return false;
  }
  if (stream_) {
    discard();
    return true;
  }
  // After the last write, which would set the modification time anew.
  set_attributes();
  if (fsync(fd_) != 0) {
    fail(Failure::write_error, errno);
    discard();
    return false;
  }
  int error = give_name();
  if (error == 0) {
    // The name now belongs to the output: nothing to remove any more.
    unregister_temporary(temp_slot_);
    temp_slot_ = -1;
    temp_path_.clear();
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && error == 0) error = errno;  // cannot happen after fsync on Linux, but say so
  if (error != 0) {
    if (error == EEXIST) {
      fail(Failure::output_exists, error);
    } else {
      fail(Failure::cannot_create_output, error);
    }
    discard();
    return false;
  }
  sync_parent_folder(target_);
  return true;
}

void AtomicOutput::set_attributes() {
  if (chosen_mode_ || !source_) {
    fchmod(fd_, chosen_mode_ ? static_cast<mode_t>(*chosen_mode_) : final_mode(target_));
    return;
  }
  mode_t mode = source_->mode & 0777;
  struct stat replaced {};
  if (stat(target_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    mode &= replaced.st_mode & 0777;
  } else {
    mode &= umask_allows();
  }
  // Only the superuser may give a file away; anyone may try the group, which
  // the system allows to a member of it.
  const uid_t owner = geteuid() == 0 ? static_cast<uid_t>(source_->owner) : static_cast<uid_t>(-1);
  if (fchown(fd_, owner, static_cast<gid_t>(source_->group)) != 0) {
    // Not a member, or a file system without owners: checked below.
  }
  struct stat written {};
  if (fstat(fd_, &written) != 0 || written.st_gid != static_cast<gid_t>(source_->group)) mode &= ~mode_t{070};
  fchmod(fd_, mode);
  const timespec times[2] = {source_->accessed, source_->modified};
  futimens(fd_, times);
}

void AtomicOutput::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  remove_named_temporary(temp_path_, temp_slot_);
  buffer_.clear();
}

void use_unnamed_temporaries(bool use) { unnamed_temporaries.store(use); }

void remove_temporaries_on_signal() {
  for (TemporarySlot& slot : temporary_slots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

void end_temporaries_on_signal() {
  ending.store(true);
  // Bounded: the thread the signal interrupted may itself be inside a span.
  const timespec pause{0, 1000 * 1000};
  for (int waited = 0; being_named.load() > 0 && waited < 200; ++waited) nanosleep(&pause, nullptr);
  remove_temporaries_on_signal();
}

Outcome check_output_name(const std::string& target) {
  const long limit = pathconf(parent_folder(target).c_str(), _PC_NAME_MAX);
  const std::size_t longest_name = limit > 0 ? static_cast<std::size_t>(limit) : name_limit;
  if (base_name(target).size() > longest_name || target.size() >= PATH_MAX) {
    return Outcome::failed(Failure::name_too_long, ENAMETOOLONG);
  }
  return Outcome::done();
}

int rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system without the flag: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool sync_parent_folder(const std::string& path) {
  int fd = ::open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace mites

namespace mites {

std::optional<FileSystemRoom> room_for(const std::string& target) {
  const std::string folder = parent_folder(target);
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  FileSystemRoom room;
  room.free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  errno = 0;
  const long bits = pathconf(folder.c_str(), _PC_FILESIZEBITS);
  if (bits > 0 && bits < 64) room.largest_file = (std::uint64_t{1} << bits) - 1;
  return room;
}

Outcome check_room(const FileSystemRoom& room, std::uint64_t size) {
  if (room.largest_file != 0 && size > room.largest_file) return Outcome::failed(Failure::too_large_for_file_system);
  if (size > room.free_bytes) return Outcome::failed(Failure::no_space, ENOSPC);
  return Outcome::done();
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace mites
