#include <algorithm>
#include <optional>
#include <string>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/streams.h"
#include "cli/terminal.h"
#include "common/files.h"
#include "common/result_line.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "hash/file_hash.h"

namespace mites::cli {

namespace {

// One result line: the name escaped as checksum tools print it, then the
// result. Scripts read these lines as they read a checksum tool's: the
// results stay in English, whatever the language of the messages.
void print_result(const std::string& name, const char* result) {
  print_line(escaped_name(name) + ": " + result);
}

bool open_or_read_failure(const Outcome& outcome) {
  return outcome.failure == Failure::cannot_open_input || outcome.failure == Failure::not_regular_file ||
         outcome.failure == Failure::read_error;
}

// What check prints: every result line; with --quiet only the files that
// did not match (and why); with --status nothing at all.
struct CheckLines {
  bool matches;
  bool failures;
};

// Checks one ".sig" file against the file it belongs to; false when it does not match or cannot be checked.
bool check_one(const std::string& sig, const ProgressFn& progress, CheckLines lines) {
  const auto failed = [&](const std::string& name, const Outcome& outcome) {
    if (lines.failures) report_failure(name, outcome, "");
    return false;
  };
  std::string path = sig.substr(0, sig.size() - hash_suffix.size());
  if (Outcome sig_state = check_input(sig, false); !sig_state.ok()) return failed(sig, sig_state);
  const Result<SecretBytes> expected = read_sigfile(sig);
  if (!expected) return failed(sig, expected.outcome());
  const Outcome checked = check_input(path, false);
  const Result<SecretBytes> digest = checked.ok() ? hash_file(path, progress) : Result<SecretBytes>(checked);
  if (!digest) {
    failed(path, digest.outcome());
    if (lines.failures) {
      print_result(path, open_or_read_failure(digest.outcome()) ? "FAILED open or read" : "FAILED");
    }
    return false;
  }
  bool same = same_digest(*digest, *expected);
  if (same ? lines.matches : lines.failures) print_result(path, same ? "OK" : "FAILED");
  return same;
}

// The ".sig" file a name given to check stands for: the name itself when it
// ends in ".sig", else NAME.sig when that lies beside it. None after saying why.
std::optional<std::string> sig_file_for(const std::string& given) {
  if (given.size() > hash_suffix.size() && has_suffix(given, hash_suffix)) return given;
  const std::string beside = given + std::string(hash_suffix);
  if (!has_suffix(given, hash_suffix) && path_exists(beside)) return beside;
  say(filled(tr("%s does not end in .sig"), {given}));
  return std::nullopt;
}

}  // namespace

int run_hash(const Options& options) {
  if (options.files.empty()) {
    say(tr("no file given") + tr(" (see mites --help)"));
    return exit_usage;
  }
  StreamPlan streams;
  if (int status = plan_streams(options, {false, false}, streams); status != exit_ok) return status;
  SpooledInput spool;
  std::vector<PlannedFile> all;
  for (const std::string& path : options.files) {
    std::optional<PlannedFile> file = planned_file(path, sigfile_name(path), streams, spool, false);
    if (!file) return exit_failed;
    all.push_back(*file);
  }
  bool failed = false;
  std::vector<PlannedFile> work = checked_work(all, options.force, false, failed);
  const Replace replace = options.force ? Replace::allowed : Replace::never;
  bool all_done = run_work(work, hashing_files, options, [&](const PlannedFile& file, const ProgressFn& progress) {
    const std::string& input = file.input;
    if (streams.output) return write_sigfile_to(input, *streams.output, progress, replace);
    if (!streams.to_standard_output) return write_sigfile(input, progress, replace);
    const Result<SecretBytes> digest = hash_file(input, progress);
    if (digest) print_line(sigfile_text(*digest));
    return digest.outcome();
  });
  return failed || !all_done ? exit_failed : exit_ok;
}

int run_check(const Options& options) {
  if (options.files.empty()) {
    say(tr("no .sig file given") + tr(" (see mites --help)"));
    return exit_usage;
  }
  std::vector<std::string> sigs;
  for (const std::string& given : options.files) {
    std::optional<std::string> sig = sig_file_for(given);
    if (!sig) return exit_usage;
    sigs.push_back(*sig);
  }
  std::vector<std::string> hashed;
  for (const std::string& sig : sigs) hashed.push_back(sig.substr(0, sig.size() - hash_suffix.size()));
  const CheckLines lines{!options.quiet && !options.status, !options.status};
  bool all_match = run_batch(batch_plan(hashed, hashing_files, options.jobs, !options.quiet && !options.status),
                             [&](std::size_t index, const ProgressFn& progress) {
                               return check_one(sigs[index], progress, lines);
                             });
  return all_match ? exit_ok : exit_failed;
}

}  // namespace mites::cli
