// What `mites` shows on the terminal: messages and progress.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/progress.h"

namespace mites::cli {

// Prints the system's messages as one line each on standard error, "mites: " first.
void install_terminal_news();

// Prints "mites: <text>" on standard error.
void say(std::string_view text);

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
