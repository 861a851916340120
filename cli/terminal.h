// What `mites` shows on the terminal: messages and progress.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/outcome.h"
#include "common/progress.h"

namespace mites::cli {

// Keeps the core's messages (meant for the window's message boxes) instead of
// printing them: the tool says what failed from the outcome, and falls back
// to the last message only when the outcome knows no better cause.
void install_terminal_news();

// The last message the core showed since forget_news(), as one line; empty if none.
std::string last_news();
void forget_news();

// Prints "mites: <text>" on standard error, as one line.
void say(std::string_view text);

// Prints why the work on name failed, "mites: NAME: cause"; output is the
// file that exists already when the outcome is output_exists.
void report_failure(const std::string& name, const Outcome& outcome, const std::string& output);

// The line that refuses to replace an existing output without --force.
void say_output_exists(const std::string& output);

// A progress line on standard error for long work, redrawn at most a few
// times a second; shown only when standard error is a terminal and the work
// is long enough to wait for.
class ProgressLine {
 public:
  ProgressLine(bool wanted, std::string label);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  ProgressFn callback();

 private:
  void draw(std::uint64_t done, std::uint64_t total);

  bool enabled_;
  bool drawn_ = false;
  std::string label_;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace mites::cli
