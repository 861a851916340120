// Work on many files side by side: encipher, decipher, hash and check take
// several files and run up to a given number of them at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/file_checks.h"
#include "cli/options.h"
#include "common/outcome.h"
#include "common/progress.h"
#include "common/translate.h"

namespace mites::cli {

// The work on the file at index: true when it succeeded. It runs on a worker
// thread inside a ReportScope, so that what it says is printed with its
// file's other lines; progress is that file's share of the batch's progress.
using BatchStep = std::function<bool(std::size_t index, const ProgressFn& progress)>;

// How the batch goes: its files' sizes in bytes (for the progress line, 0
// where unknown), at most jobs at a time (0 for one a processor core), the
// progress line's label and whether it is wanted, and the files' names (for
// the line of a file whose work ended in an exception).
struct BatchPlan {
  std::vector<std::uint64_t> sizes;
  unsigned jobs = 0;
  bool show_progress = true;
  std::string label;
  std::vector<std::string> names;
};

// Runs task on every file of the plan, up to plan.jobs at a time, and prints
// each file's lines as soon as it and every file before it are done, so that
// the output is the same whatever the number of jobs. The ending signals are
// held off the workers and reach the calling thread, whose handler removes
// every temporary of every file. True when every task succeeded. When no
// worker thread can be started the calling thread does all the work, one
// file at a time. An exception that escapes a task is that file's failure,
// "mites: NAME: out of memory" (or the cause guard_engine gives it), printed
// in order like any other: it never ends the program.
bool run_batch(const BatchPlan& plan, const BatchStep& task);

// What the progress line of a command's work says: its label for one file
// ("enciphering FILE") and for several ("enciphering N files"), marked for
// the catalogs and looked up when the line is made.
struct Doing {
  const char* one_file;
  const char* files;
};
inline constexpr Doing enciphering_files{marked("enciphering %s"), marked("enciphering %d files")};
inline constexpr Doing deciphering_files{marked("deciphering %s"), marked("deciphering %d files")};
inline constexpr Doing hashing_files{marked("hashing %s"), marked("hashing %d files")};
inline constexpr Doing signing_files{marked("signing %s"), marked("signing %d files")};

// The label of doing's progress line for the file named name.
std::string progress_label(const Doing& doing, const std::string& name);

// The plan for the files at paths: their sizes (0 for one that cannot be
// measured) and the label "DOING FILE" for one file, "DOING N files" for more.
BatchPlan batch_plan(const std::vector<std::string>& paths, const Doing& doing, unsigned jobs, bool show_progress);

// One file's operation: reads its input, writes its output, reports progress.
using FileEngine = std::function<Outcome(const PlannedFile& file, const ProgressFn& progress)>;

// Runs operation on every file of work as a batch with the options' jobs and
// progress; a failure is reported as "mites: FILE: cause" among its file's
// lines. True when every file succeeded.
bool run_work(const std::vector<PlannedFile>& work, const Doing& doing, const Options& options,
              const FileEngine& operation);

}  // namespace mites::cli
