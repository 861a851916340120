#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "common/files.h"
#include "hash/file_hash.h"

namespace mites::cli {

namespace {

constexpr char sig_suffix[] = ".sig";
// Far longer than any ".sig" text; a larger file is not one.
constexpr std::size_t sig_text_limit = 4096;

std::optional<std::string> read_sig_text(const std::string& path) {
  InputFile input;
  if (!input.open(path)) return std::nullopt;
  std::string text(sig_text_limit + 1, '\0');
  std::size_t got = input.read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  if (input.failed() || got > sig_text_limit) return std::nullopt;
  text.resize(got);
  return text;
}

}  // namespace

int run_hash(const Options& options) {
  if (options.files.empty()) {
    say("no file given (see mites --help)");
    return exit_usage;
  }
  int status = exit_ok;
  for (const std::string& path : options.files) {
    std::string sig = sigfile_name(path);
    if (!options.force && path_exists(sig)) {
      say(sig + " exists already; use --force to replace it");
      status = exit_failed;
      continue;
    }
    ProgressLine progress(!options.quiet, "hashing " + path);
    if (!writesigfile(path, progress.callback())) {
      say(path + ": no hash written");
      status = exit_failed;
    }
  }
  return status;
}

int run_check(const Options& options) {
  if (options.files.empty()) {
    say("no .sig file given (see mites --help)");
    return exit_usage;
  }
  for (const std::string& sig : options.files) {
    if (sig.size() <= 4 || sig.compare(sig.size() - 4, 4, sig_suffix) != 0) {
      say(sig + " does not end in .sig");
      return exit_usage;
    }
  }
  int status = exit_ok;
  for (const std::string& sig : options.files) {
    std::string path = sig.substr(0, sig.size() - 4);
    std::optional<std::string> expected = read_sig_text(sig);
    if (!expected) {
      say("cannot read " + sig);
      std::printf("%s: FAILED open or read\n", path.c_str());
      status = exit_failed;
      continue;
    }
    ProgressLine progress(!options.quiet, "hashing " + path);
    std::optional<SecretBytes> digest = hashmites(path, progress.callback());
    if (!digest) {
      std::printf("%s: FAILED open or read\n", path.c_str());
      status = exit_failed;
      continue;
    }
    bool same = sigfile_text(*digest) == *expected;
    std::printf("%s: %s\n", path.c_str(), same ? "OK" : "FAILED");
    if (!same) status = exit_failed;
  }
  return status;
}

}  // namespace mites::cli
