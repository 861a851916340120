#include "cli/folders.h"

#include <atomic>
#include <map>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "common/folder_walk.h"
#include "common/result_line.h"

namespace mites::cli {

namespace {

std::atomic<std::size_t> files_done{0};

// What a command takes from a folder, and what its summary calls a file done.
struct FolderRule {
  FolderChoice takes;
  std::string_view done;
};

const std::map<std::string_view, FolderRule>& folder_rules() {
  static const std::map<std::string_view, FolderRule> rules = {
      {"encipher", {enciphering_choice, "enciphered"}},
      {"decipher", {deciphering_choice, "deciphered"}},
      {"hash", {hashing_choice, "hashed"}},
      {"check", {checking_choice, "checked"}},
      {"rsa-encipher", {hybrid_enciphering_choice, "enciphered"}},
      {"rsa-decipher", {hybrid_deciphering_choice, "deciphered"}},
      {"sign", {signing_choice, "signed"}},
      {"verify", {verifying_choice, "verified"}},
  };
  return rules;
}

}  // namespace

std::optional<FolderRun> expand_folders(Options& options, int& status) {
  status = exit_ok;
  if (!options.recursive) return std::nullopt;
  const auto rule = folder_rules().find(options.command);
  if (rule == folder_rules().end()) {
    say("-r is not an option of " + options.command + " (see mites --help)");
    status = exit_usage;
    return std::nullopt;
  }
  const FolderChoice& takes = rule->second.takes;
  FolderRun run;
  std::vector<std::string> files;
  for (const std::string& named : options.files) {
    if (!is_folder(named)) {
      files.push_back(named);
      continue;
    }
    const FolderFiles found = walk_folder(named, takes);
    files.insert(files.end(), found.files.begin(), found.files.end());
    for (const PassedOver& passed : found.passed_over) {
      if (!options.status) say(escaped_name(passed.path) + ": skipped: " + describe(passed));
    }
    run.skipped += found.passed_over.size();
  }
  options.files = std::move(files);
  run.files = options.files.size();
  return run;
}

void count_file_done() { ++files_done; }

void say_folder_summary(const Options& options, const FolderRun& run) {
  if (options.status) return;
  const std::size_t done = std::min(files_done.load(), run.files);
  say(std::to_string(done) + " " + std::string(folder_rules().at(options.command).done) + ", " +
      std::to_string(run.skipped) + " skipped, " + std::to_string(run.files - done) + " failed");
}

}  // namespace mites::cli
