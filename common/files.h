// File helpers: large-chunk reads and writes, and an output that takes its
// name only when it is complete, so that no failure, no signal and no crash
// leaves a half-written file or destroys an existing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/outcome.h"

namespace mites {

inline constexpr std::size_t file_chunk_size = 64 * 1024;

// The base of a class that owns an open descriptor and closes it when it goes:
// a copy would close it twice, so there is none (nor a move).
class OwnsDescriptor {
 protected:
  OwnsDescriptor() = default;
  ~OwnsDescriptor() = default;

 public:
  OwnsDescriptor(const OwnsDescriptor&) = delete;
  OwnsDescriptor& operator=(const OwnsDescriptor&) = delete;
};

// What an output made from a file takes over from it: the permission bits,
// the owner and group, and the access and modification times.
struct SourceAttributes {
  unsigned mode = 0;  // the permission bits (0777); set-id and sticky bits are never passed on
  unsigned owner = 0;
  unsigned group = 0;
  timespec accessed{};
  timespec modified{};
};

// A file opened for reading. read() fills the buffer as far as the file goes.
class InputFile : private OwnsDescriptor {
 public:
  ~InputFile();

  // False when the file cannot be opened or is not a regular file; a FIFO or
  // a device is refused without blocking and without being read. failure()
  // then says which (cannot_open_input with errno, or not_regular_file).
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }

  // The file's length, or none when it cannot be measured.
  std::optional<std::uint64_t> size() const;

  // The file's permission bits, owner, group and times; none when it cannot
  // be measured.
  std::optional<SourceAttributes> attributes() const;

  // Reads up to size bytes; fewer only at the end of the file or on an error.
  std::size_t read(std::uint8_t* buffer, std::size_t size);

  // Asks the system to drop the file's cached pages, so that what follows is
  // read from the disk itself and not from memory (best effort: pages still
  // being written, or a file system that ignores the advice, stay).
  void forget_cached_pages();

  // True once a read has failed (not merely met the end of the file).
  bool failed() const { return failed_; }

  // Why the last open or read failed (read_error with errno after a failed read).
  Outcome failure() const { return failure_; }

  // Why a read gave fewer bytes than a measured length promised: the read
  // error, or read_error without a reason when the file ended early (it
  // shrank meanwhile).
  Outcome shortfall() const { return failed_ ? failure_ : Outcome::failed(Failure::read_error); }

  void close();

 private:
  int fd_ = -1;
  bool failed_ = false;
  Outcome failure_;
};

// Whether an output may take the place of a file that exists under its name.
enum class Replace : std::uint8_t { never, allowed };

// An output written to an unnamed temporary file in the target's folder
// (O_TMPFILE), so that nothing of it exists under any name until it is
// complete: not after a signal, a SIGKILL or a power cut. Where the file
// system refuses unnamed files, a named temporary ".NAME.part-XXXXXX"
// (shortened so that it fits a 255-byte name) is used instead; it is removed
// on every way out, and by remove_temporaries_on_signal() when a signal ends
// the process.
//
// The temporary is created 0600 and keeps that mode while it is written. On
// commit it gets the mode of the file it replaces, or 0666 less the umask for
// a new file; an output made from a source (keep_attributes_of) is never more
// open than that source (see there).
class AtomicOutput : private OwnsDescriptor {
 public:
  ~AtomicOutput();

  // False when no temporary file can be made in the target's folder;
  // failure() is then cannot_create_output with errno. With Replace::never an
  // existing target is refused here already (output_exists), and a target
  // whose name the file system cannot take (name_too_long) is refused before
  // anything is written.
  bool open(const std::string& target, Replace replace = Replace::allowed);

  // The output is the stream open at fd (standard output, a pipe) instead of
  // a file: writes go out as they are made, commit only flushes, and nothing
  // is named, synced or given attributes. What went out before a failure stays
  // out: the caller says the output is incomplete. fd is duplicated, the
  // caller keeps its own. False when fd cannot be duplicated.
  bool open_stream(int fd);

  // Buffered; false once any write has failed (a full disk, say); failure()
  // is then write_error with errno.
  bool write(const std::uint8_t* data, std::size_t size);

  // Flushes, syncs and gives the output the target's name: with
  // Replace::never atomically without replacing (output_exists when a file
  // of that name appeared meanwhile), with Replace::allowed over the target.
  // False on any failure, in which case nothing of the output remains and
  // the target is untouched.
  bool commit();

  // Drops the output; the target is untouched.
  void discard();

  // The mode the output gets on commit, in place of the rule above: a
  // private key file stays 0600 even where it replaces a file that others
  // could read.
  void set_final_mode(unsigned mode) { chosen_mode_ = mode; }

  // The output is a form of source (a file enciphered or deciphered): on
  // commit it takes the source's times, and its group where the system lets
  // it (its owner too when run by the superuser). Its mode is the source's
  // permission bits less the umask for a new file, and the replaced file's
  // mode less any bit the source lacks when it replaces one: never more open
  // than the source. Should the group differ from the source's in the end,
  // the group bits are cleared, since they would be granted to other people.
  // set_final_mode still wins over all this.
  void keep_attributes_of(const SourceAttributes& source) { source_ = source; }
  void keep_attributes_of(const std::optional<SourceAttributes>& source) { source_ = source; }

  bool failed() const { return failed_; }
  Outcome failure() const { return failure_; }

 private:
  bool flush_buffer();
  bool fail(Failure failure, int error);
  // Gives the finished output the target's name; 0 or errno.
  int give_name();
  // Sets the mode, and where a source is known its group and times.
  void set_attributes();

  int fd_ = -1;
  bool stream_ = false;  // open_stream: no temporary, no name
  bool failed_ = false;
  Outcome failure_;
  Replace replace_ = Replace::allowed;
  std::string target_;
  std::string temp_path_;  // empty for an unnamed temporary
  int temp_slot_ = -1;     // where a signal finds temp_path_
  std::optional<unsigned> chosen_mode_;
  std::optional<SourceAttributes> source_;
  std::vector<std::uint8_t> buffer_;
};

// Whether AtomicOutput tries an unnamed temporary first (the default). Off,
// it always takes the named fallback, as on a file system without O_TMPFILE;
// tests use it to reach that path.
void use_unnamed_temporaries(bool use);

// Removes the named temporaries of every AtomicOutput still open. Safe to
// call from a signal handler (it only calls unlink on paths prepared before).
void remove_temporaries_on_signal();

// For a signal's handler that ends the process while other threads may still
// work: from now on no AtomicOutput makes a named temporary (open fails with
// cannot_create_output, EINTR; a commit that needs one fails the same way and
// leaves the target untouched), the temporaries being made are waited for
// (at most 0.2 s), and then every named temporary is removed. Safe to call
// from a signal handler; there is no way back.
void end_temporaries_on_signal();

// Whether a file can get the name target: name_too_long (ENAMETOOLONG) when
// its last component is longer than the file system of its folder allows, or
// the whole path longer than the system takes; else done. Says nothing of
// whether the folder exists or is writable.
Outcome check_output_name(const std::string& target);

// What the file system of target's folder can take: the bytes free to this
// process (statvfs) and the largest file it holds (pathconf's
// _PC_FILESIZEBITS: 4 GiB less a byte on FAT-class file systems; 0 where no
// limit is known). None when the folder cannot be asked.
struct FileSystemRoom {
  std::uint64_t free_bytes = 0;
  std::uint64_t largest_file = 0;
};
std::optional<FileSystemRoom> room_for(const std::string& target);

// Whether an output of size bytes fits the room a file system has:
// too_large_for_file_system, no_space, or done.
Outcome check_room(const FileSystemRoom& room, std::uint64_t size);

// Whether the files at a and b are the same file (device and inode); false
// when either does not exist.
bool same_file(const std::string& a, const std::string& b);

// Renames from to to without ever replacing a file at to (renameat2 with
// RENAME_NOREPLACE; link and unlink where the file system lacks it). Returns
// 0 on success, else errno (EEXIST when to exists); nothing changed then.
int rename_no_replace(const std::string& from, const std::string& to);

// True when something (a file, a folder, a link) exists at path.
bool path_exists(const std::string& path);

// Removes a file; false when it could not be removed.
bool remove_file(const std::string& path);

// Flushes the folder that holds path, so that a rename or removal in it is durable.
bool sync_parent_folder(const std::string& path);

}  // namespace mites
