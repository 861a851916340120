// -r: the folders named on the command line, replaced by the files under
// them that the command takes, and the one summary line a folder run ends with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/options.h"

namespace mites::cli {

// What a run over folders found before any work began.
struct FolderRun {
  std::size_t files = 0;    // the files of the run (those named and those found)
  std::size_t skipped = 0;  // symbolic links, FIFOs, devices and sockets passed over, and unreadable folders
};

// With -r, replaces every folder among options.files by the files under it
// that the command takes (decipher the "_c3" files, check the ".sig" files,
// rsa-decipher the "_rsa" files, verify the ".rsg" files; encipher, hash,
// rsa-encipher and sign every file but their own outputs), and prints one
// line "mites: PATH: skipped: REASON" for each path passed over (none with
// --status). None when -r was not given; exit_usage (after saying why) comes
// back through status for a command that takes no folders.
std::optional<FolderRun> expand_folders(Options& options, int& status);

// Counts one more file done: called once for each file whose work succeeded.
void count_file_done();

// The summary line of a folder run on standard error: "12 enciphered, 3
// skipped, 1 failed", where every file that was not done counts as failed;
// nothing with --status.
void say_folder_summary(const Options& options, const FolderRun& run);

}  // namespace mites::cli
