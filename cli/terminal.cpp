/*
 * Routes the program's messages and draws its progress line. say and print_line write straight to
 * standard error or output. While a ReportScope is active on a thread, they instead collect lines
 * into that thread's FileReport, which print() writes out later, so files worked on in parallel do
 * not mix their lines. Messages from the core arrive through a news sink, under a mutex, into the
 * current report's slot or the process's slot. report_failure uses them for failures of kind
 * other. The progress line is redrawn in place on standard error.
 */
#include "cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "cli/interrupts.h"
#include "common/news.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

// The system's texts carry line breaks for message boxes; a terminal line does not.
std::string one_line(std::string_view text) {
  // For example, "a\n\tb  c " becomes "a b c": line breaks and tabs turn into one space, runs of
  // spaces shrink to one, and trailing spaces go.
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\t') {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else if (c != ' ' || line.empty() || line.back() != ' ') {
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The core may show messages from its worker threads.
std::mutex news_mutex;
// Holds the last core message when no report is current on the calling thread.
std::string kept_news;

// The report of the file this thread works on in a batch, if any.
thread_local FileReport* current_report = nullptr;

// The message slot of this thread's file, or the process's one.
std::string& news_slot() { return current_report ? current_report->news : kept_news; }

// Buffered lines keep their stream, so FileReport::print can send each to the right place.
void put_line(bool to_standard_output, std::string text) {
  if (current_report) {
    current_report->lines.push_back({to_standard_output, std::move(text)});
  } else {
    std::fputs(text.c_str(), to_standard_output ? stdout : stderr);
  }
}

}  // namespace

void say(std::string_view text) { put_line(false, "mites: " + one_line(text) + "\n"); }

void print_line(std::string_view line) { put_line(true, std::string(line) + "\n"); }

void FileReport::print() const {
  for (const Line& line : lines) {
    std::fputs(line.text.c_str(), line.to_standard_output ? stdout : stderr);
    // Standard output may be a pipe: flushed, so that it keeps pace with the other stream.
    if (line.to_standard_output) std::fflush(stdout);
  }
}

// The previous report is kept so that nested scopes restore the outer one when they end.
ReportScope::ReportScope(FileReport& report) : previous_(std::exchange(current_report, &report)) {}

ReportScope::~ReportScope() { current_report = previous_; }

void install_terminal_news() {
  set_news_sink([](std::string_view text, std::string_view) {
    std::lock_guard lock(news_mutex);
    // Each message replaces the slot's last one; only the newest is kept.
    news_slot() = one_line(text);
  });
}

std::string last_news() {
  std::lock_guard lock(news_mutex);
  return news_slot();
}

void forget_news() {
  std::lock_guard lock(news_mutex);
  news_slot().clear();
}

void say_output_exists(const std::string& output) {
  say(filled(tr("%s exists already; use --force to replace it"), {output}));
}

void report_failure(const std::string& name, const Outcome& outcome, const std::string& output) {
  if (outcome.failure == Failure::output_exists) {
    say_output_exists(output);
    return;
  }
  std::string cause = describe(outcome, output);
  // For a failure of kind other, the core's own message, if any, replaces the generic description.
  if (outcome.failure == Failure::other && !last_news().empty()) cause = last_news();
  say(name + ": " + cause);
}

void report_failure(const std::string& name, const Failed& failed, const std::string& output) {
  if (failed.detail().empty()) {
    report_failure(name, failed.outcome(), output);
  } else {
    say(name + ": " + failed.detail());
  }
}

// Progress is drawn only when asked for and standard error is a terminal.
ProgressLine::ProgressLine(bool wanted, std::string label)
    : enabled_(wanted && isatty(STDERR_FILENO)), label_(std::move(label)) {}

ProgressLine::~ProgressLine() {
  if (drawn_) clear_progress();
}

ProgressFn ProgressLine::callback() {
  if (!enabled_) return {};
  // The callback keeps this, so the ProgressLine must outlive every use of it.
  return [this](std::uint64_t done, std::uint64_t total) {
    draw(done, total);
    return true;
  };
}

void ProgressLine::draw(std::uint64_t done, std::uint64_t total) {
  if (total < progress_threshold) return;
  auto now = std::chrono::steady_clock::now();
  // Redraws are at least 200 ms apart, but the final call (done >= total) is always drawn.
  if (drawn_ && now - last_draw_ < std::chrono::milliseconds(200) && done < total) return;
  last_draw_ = now;
  drawn_ = true;
  draw_progress(label_, done, total);
}

void draw_progress_line(const std::string& text) {
  remember_progress_line(true);
  // \r goes to the line's start and \033[K erases the rest, so each draw overwrites the last.
  std::fprintf(stderr, "\r\033[Kmites: %s", text.c_str());
  std::fflush(stderr);
}

void draw_progress(const std::string& label, std::uint64_t done, std::uint64_t total) {
  // For example, done 150 of 1000 gives 15; done past total is held to 100, and a total of 0 shows
  // 100.
  unsigned percent = total == 0 ? 100 : static_cast<unsigned>(std::min(done, total) * 100 / total);
  draw_progress_line(label + " " + std::to_string(percent) + "%");
}

void clear_progress() {
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  remember_progress_line(false);
}

}  // namespace mites::cli
