// Fixtures shared by the command-line tests: folders to compare before and
// after a run, FIFOs, modes.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "test_support.h"

namespace mites::test {

// Every entry of a folder with the bytes of each regular file, so that a
// test can say the folder holds exactly what it held before.
using FolderState = std::map<std::string, Bytes>;
FolderState folder_state(const TempDir& dir);

// A FIFO at path; throws when it cannot be made.
void make_fifo(const std::string& path);

// The permission bits of the file at path (not following a symbolic link).
mode_t mode_of(const std::string& path);

// A file of size random bytes.
void write_random_file(const std::string& path, std::size_t size, unsigned seed);

// Whether the test runs with the power to read any file, so that a file
// without read permission cannot show a refusal.
bool reads_everything();

}  // namespace mites::test
