#include <algorithm>
#include <string>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/terminal.h"
#include "common/files.h"
#include "common/suffixes.h"
#include "hash/file_hash.h"

namespace mites::cli {

namespace {


// A name as checksum tools print it: a name holding "\\", a line feed or a
// carriage return has those escaped and its line starts with a backslash, so
// that no name can pass for another line.
void print_result(const std::string& name, const char* result) {
  std::string escaped;
  bool any = false;
  for (char c : name) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped.push_back(c);
      continue;
    }
    any = true;
  }
  print_line((any ? "\\" : "") + escaped + ": " + result);
}

bool open_or_read_failure(const Outcome& outcome) {
  return outcome.failure == Failure::cannot_open_input || outcome.failure == Failure::not_regular_file ||
         outcome.failure == Failure::read_error;
}

// Checks one ".sig" file against the file it belongs to; false when it does not match or cannot be checked.
bool check_one(const std::string& sig, const ProgressFn& progress) {
  std::string path = sig.substr(0, sig.size() - 4);
  Outcome sig_state = check_input(sig, false);
  if (!sig_state.ok()) {
    report_failure(sig, sig_state, "");
    return false;
  }
  const Result<SecretBytes> expected = read_sigfile(sig);
  if (!expected) {
    report_failure(sig, expected.outcome(), "");
    return false;
  }
  const Outcome checked = check_input(path, false);
  const Result<SecretBytes> digest = checked.ok() ? hash_file(path, progress) : Result<SecretBytes>(checked);
  if (!digest) {
    report_failure(path, digest.outcome(), "");
    print_result(path, open_or_read_failure(digest.outcome()) ? "FAILED open or read" : "FAILED");
    return false;
  }
  bool same = same_digest(*digest, *expected);
  print_result(path, same ? "OK" : "FAILED");
  return same;
}

}  // namespace

int run_hash(const Options& options) {
  if (options.files.empty()) {
    say("no file given (see mites --help)");
    return exit_usage;
  }
  std::vector<PlannedFile> all;
  for (const std::string& path : options.files) all.push_back({path, sigfile_name(path)});
  bool failed = false;
  std::vector<PlannedFile> work = checked_work(all, options.force, false, failed);
  const Replace replace = options.force ? Replace::allowed : Replace::never;
  bool all_done = run_work(work, "hashing", options, [&](const std::string& input, const ProgressFn& progress) {
    return write_sigfile(input, progress, replace);
  });
  return failed || !all_done ? exit_failed : exit_ok;
}

int run_check(const Options& options) {
  if (options.files.empty()) {
    say("no .sig file given (see mites --help)");
    return exit_usage;
  }
  for (const std::string& sig : options.files) {
    if (sig.size() <= hash_suffix.size() || !has_suffix(sig, hash_suffix)) {
      say(sig + " does not end in .sig");
      return exit_usage;
    }
  }
  std::vector<std::string> hashed;
  for (const std::string& sig : options.files) hashed.push_back(sig.substr(0, sig.size() - 4));
  bool all_match = run_batch(batch_plan(hashed, "hashing", options.jobs, !options.quiet),
                             [&](std::size_t index, const ProgressFn& progress) {
                               return check_one(options.files[index], progress);
                             });
  return all_match ? exit_ok : exit_failed;
}

}  // namespace mites::cli
