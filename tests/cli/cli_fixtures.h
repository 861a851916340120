// Fixtures shared by the command-line tests: folders to compare before and
// after a run, FIFOs, modes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "test_support.h"

namespace mites::test {

// Every entry of a folder with the bytes of each regular file, so that a
// test can say the folder holds exactly what it held before.
struct FolderState {
  std::map<std::string, Bytes> files;  // a FIFO, a folder or a link holds no bytes here
  bool operator==(const FolderState&) const = default;
};
FolderState folder_state(const TempDir& dir);
// Names and sizes in test failures, not every byte.
void PrintTo(const FolderState& state, std::ostream* out);

// Copies every file of from into to, so that many cases can start from one
// prepared folder.
void copy_folder(const TempDir& from, const TempDir& to);

// How many unnamed files (O_TMPFILE) in folder the process pid holds open,
// as its /proc/PID/fd links show them ("FOLDER/#INODE (deleted)"). Throws
// when the test may not look (a process holding a key, seen by a user other
// than root).
std::size_t unnamed_files_open(pid_t pid, const std::string& folder);

// A FIFO at path; throws when it cannot be made.
void make_fifo(const std::string& path);

// The permission bits of the file at path (not following a symbolic link).
mode_t mode_of(const std::string& path);

// A file's permission bits and modification time: what a round trip through
// enciphering and deciphering must give back.
struct ModeAndTime {
  mode_t mode = 0;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const ModeAndTime&) const = default;
};
ModeAndTime mode_and_time(const std::string& path);
// Sets both on the file at path; throws when it cannot.
void set_mode_and_time(const std::string& path, const ModeAndTime& wanted);
void PrintTo(const ModeAndTime& stamp, std::ostream* out);

// A key the strength estimate rates strong, for runs that encipher or hide
// and whose every line is checked: a weak key adds its warning line.
inline const std::string strong_key = "k7mqa-3vhwz-pe9rt-xbn2d-4fsyc-gu8ja";

// A file of size random bytes.
void write_random_file(const std::string& path, std::size_t size, unsigned seed);

}  // namespace mites::test
