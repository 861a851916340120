// "-" on the command line: standard input as the input, standard output as
// the output (-o -).
#pragma once

#include <optional>
#include <string>

#include "cli/file_checks.h"
#include "cli/options.h"
#include "common/outcome.h"

namespace mites::cli {

inline constexpr char standard_stream[] = "-";

// Standard input, copied into an unnamed temporary file of $TMPDIR (/tmp
// when unset; an anonymous memory file where the file system takes no
// unnamed files) that is never given a name, so that an operation that
// needs the input's length first (enciphering: the header holds it) can read
// it as a file. The copy goes when this does.
class SpooledInput {
 public:
  SpooledInput() = default;
  ~SpooledInput();
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;

  // Copies all of standard input; write_error (a full disk) or read_error
  // with errno on failure.
  Outcome spool();

  // The path an operation opens to read the copy (/proc/self/fd/N).
  std::string path() const;

 private:
  int fd_ = -1;
};

// What "-" and -o make of a command's one input and its output.
struct StreamPlan {
  StreamPlan() = default;
  ~StreamPlan();
  StreamPlan(const StreamPlan&) = delete;
  StreamPlan& operator=(const StreamPlan&) = delete;

  bool from_standard_input = false;  // the input is "-"
  bool to_standard_output = false;   // -o -, or "-" as the input without -o
  std::optional<std::string> output;  // -o PATH
  int terminal = -1;  // the controlling terminal, open when the key is asked while data comes on standard input
};

// What a command does with streams: whether its output is binary (never
// written to a terminal) and whether it asks for a cipher key.
struct StreamUse {
  bool binary_output;
  bool asks_key;
};

// Checks "-" and -o as command uses them before anything is read: one input
// with -o; "-" only as the one input; no --remove, --seal or --sign with
// standard output; no binary output to a terminal; a key source other than
// standard input when standard input carries the data (the terminal is
// opened here). exit_ok, or exit_usage after saying why.
int plan_streams(const Options& options, StreamUse use, StreamPlan& plan);

// The one file of a command's run, from the path given and the output the
// command gives it (own_output): -o PATH or standard output where the plan
// says so, and standard input spooled first into spool (which must live as
// long as the work). None after saying why the spool failed.
std::optional<PlannedFile> planned_file(const std::string& path, const std::string& own_output,
                                        const StreamPlan& streams, SpooledInput& spool, bool enciphered_input);

}  // namespace mites::cli
