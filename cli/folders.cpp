/*
 * Replaces the folders given with -r by the files under them that the command takes, then prints
 * one summary line once the work is over. expand_folders runs before the work, count_file_done
 * runs once for each file that succeeds, and say_folder_summary runs last. files_done is the count
 * the last two share. Failed is not counted directly but derived as the files planned minus those
 * done.
 */
#include "cli/folders.h"

#include <atomic>
#include <map>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "common/folder_walk.h"
#include "common/result_line.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

// Only this file touches the count and nothing resets it; it is atomic so that concurrent
// increments are not lost.
std::atomic<std::size_t> files_done{0};

// What a command takes from a folder, and its summary: the files done, skipped and failed.
struct FolderRule {
  FolderChoice takes;
  const char* summary;
};

// Built once on first use; a command missing from this map is refused with -r.
const std::map<std::string_view, FolderRule>& folder_rules() {
  static const std::map<std::string_view, FolderRule> rules = {
      {"encipher", {enciphering_choice, marked("%d enciphered, %d skipped, %d failed")}},
      {"decipher", {deciphering_choice, marked("%d deciphered, %d skipped, %d failed")}},
      {"hash", {hashing_choice, marked("%d hashed, %d skipped, %d failed")}},
      {"check", {checking_choice, marked("%d checked, %d skipped, %d failed")}},
      {"rsa-encipher", {hybrid_enciphering_choice, marked("%d enciphered, %d skipped, %d failed")}},
      {"rsa-decipher", {hybrid_deciphering_choice, marked("%d deciphered, %d skipped, %d failed")}},
      {"sign", {signing_choice, marked("%d signed, %d skipped, %d failed")}},
      {"verify", {verifying_choice, marked("%d verified, %d skipped, %d failed")}},
  };
  return rules;
}

}  // namespace

std::optional<FolderRun> expand_folders(Options& options, int& status) {
  status = exit_ok;
  if (!options.recursive) return std::nullopt;
  const auto rule = folder_rules().find(options.command);
  if (rule == folder_rules().end()) {
    say(filled(tr("%s is not an option of %s"), {"-r", options.command}) + tr(" (see mites --help)"));
    status = exit_usage;
    return std::nullopt;
  }
  const FolderChoice& takes = rule->second.takes;
  FolderRun run;
  std::vector<std::string> files;
  for (const std::string& named : options.files) {
    // Any path that is not a folder is kept as given, with no check here.
    if (!is_folder(named)) {
      files.push_back(named);
      continue;
    }
    const FolderFiles found = walk_folder(named, takes);
    files.insert(files.end(), found.files.begin(), found.files.end());
    for (const PassedOver& passed : found.passed_over) {
      if (!options.status) say(filled(tr("%s: skipped: %s"), {escaped_name(passed.path), describe(passed)}));
    }
    // Passed-over paths are counted even under --status, where their lines are not printed.
    run.skipped += found.passed_over.size();
  }
  options.files = std::move(files);
  run.files = options.files.size();
  return run;
}

void count_file_done() { ++files_done; }

void say_folder_summary(const Options& options, const FolderRun& run) {
  if (options.status) return;
  // The min keeps done at or below run.files, so the subtraction below cannot wrap: with 4 files
  // and 3 done the line reads "3 …, 1 failed".
  const std::size_t done = std::min(files_done.load(), run.files);
  say(filled(tr(folder_rules().at(options.command).summary),
             {std::to_string(done), std::to_string(run.skipped), std::to_string(run.files - done)}));
}

}  // namespace mites::cli
