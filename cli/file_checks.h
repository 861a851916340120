// The checks `mites` makes on every file before it asks for a key, so that a
// missing file, a FIFO or an output in the way is reported at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/outcome.h"

namespace mites::cli {

// Whether path can be read as an input: it exists, is a regular file (a FIFO
// or a device would block or never end) and opens for reading. With
// source_removed, a symbolic link is refused (symbolic_link): removing it
// would remove only the link and leave the plain file at its target.
Outcome check_input(const std::string& path, bool source_removed);

// One file to work on: what is read and what is written, and whether the
// input must be an enciphered file.
struct PlannedFile {
  std::string input;
  std::string output;  // empty when the output is a stream (standard output)
  bool enciphered_input = false;
  std::string shown = {};  // the name lines give the input, when not the path read ("-" for a spool)
  std::uint64_t expected_size = 0;  // the output's size as far as known before the work (0: not checked)

  const std::string& name() const { return shown.empty() ? input : shown; }
};

// The size of the regular file at path (through a symbolic link), 0 when it is none.
std::uint64_t file_size_or_zero(const std::string& path);

// Checks every input and output and says what is wrong with each, one line
// per problem: an input that fails check_input (or, for enciphered_input,
// has a length no enciphered file has), an output name too long for its file
// system, an output that is the input itself, an output larger than its file
// system takes or has room for ("not enough space on FOLDER: N MB needed, M
// MB free"), an output that exists while force is not set. Returns the work
// that may go on; failed is set when anything was refused.
std::vector<PlannedFile> checked_work(const std::vector<PlannedFile>& all, bool force, bool source_removed,
                                      bool& failed);

}  // namespace mites::cli
