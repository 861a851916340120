// What `mites` shows on the terminal: messages and progress.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/outcome.h"
#include "common/progress.h"
#include "common/result.h"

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

// Prints line and a line end on standard output.
void print_line(std::string_view line);

// What the work on one file says: its lines for standard error and standard
// output, and the core's last message. A batch runs files side by side and
// prints each file's lines together, in the order the files were given.
struct FileReport {
  struct Line {
    bool to_standard_output;
    std::string text;  // with its line end
  };
  std::vector<Line> lines;
  std::string news;

  void print() const;
};

// While it lives, say(), print_line() and the core's messages on this thread
// go into report instead of the terminal, and last_news() and forget_news()
// are report's.
class ReportScope {
 public:
  explicit ReportScope(FileReport& report);
  ~ReportScope();
  ReportScope(const ReportScope&) = delete;
  ReportScope& operator=(const ReportScope&) = delete;

 private:
  FileReport* previous_;
};

// Prints why the work on name failed, "mites: NAME: cause"; output is the
// file that exists already when the outcome is output_exists.
void report_failure(const std::string& name, const Outcome& outcome, const std::string& output);
// The same for a failure that may carry a detail, which is then the cause.
void report_failure(const std::string& name, const Failed& failed, const std::string& output);

// The line that refuses to replace an existing output without --force.
void say_output_exists(const std::string& output);

// Work below this many bytes finishes before a progress line would help.
inline constexpr std::uint64_t progress_threshold = 4 * 1024 * 1024;

// Draws "mites: TEXT" over the line standard error shows now.
void draw_progress_line(const std::string& text);
// Draws "mites: LABEL P%" the same way.
void draw_progress(const std::string& label, std::uint64_t done, std::uint64_t total);
// Clears the line a progress line was drawn on. A signal that ends the
// process between the two clears it too.
void clear_progress();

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
