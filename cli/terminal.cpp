#include "cli/terminal.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "common/news.h"

namespace mites::cli {

namespace {

// Work below this many bytes finishes before a progress line would help.
constexpr std::uint64_t progress_threshold = 4 * 1024 * 1024;

// The system's texts carry line breaks for message boxes; a terminal line does not.
std::string one_line(std::string_view text) {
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
std::string kept_news;

}  // namespace

void say(std::string_view text) { std::fprintf(stderr, "mites: %s\n", one_line(text).c_str()); }

void install_terminal_news() {
  set_news_sink([](std::string_view text, std::string_view) {
    std::lock_guard lock(news_mutex);
    kept_news = one_line(text);
  });
}

std::string last_news() {
  std::lock_guard lock(news_mutex);
  return kept_news;
}

void forget_news() {
  std::lock_guard lock(news_mutex);
  kept_news.clear();
}

void say_output_exists(const std::string& output) { say(output + " exists already; use --force to replace it"); }

void report_failure(const std::string& name, const Outcome& outcome, const std::string& output) {
  if (outcome.failure == Failure::output_exists) {
    say_output_exists(output);
    return;
  }
  std::string cause = describe(outcome);
  if (outcome.failure == Failure::other && !last_news().empty()) cause = last_news();
  say(name + ": " + cause);
}

ProgressLine::ProgressLine(bool wanted, std::string label)
    : enabled_(wanted && isatty(STDERR_FILENO)), label_(std::move(label)) {}

ProgressLine::~ProgressLine() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
}

ProgressFn ProgressLine::callback() {
  if (!enabled_) return {};
  return [this](std::uint64_t done, std::uint64_t total) {
    draw(done, total);
    return true;
  };
}

void ProgressLine::draw(std::uint64_t done, std::uint64_t total) {
  if (total < progress_threshold) return;
  auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_draw_ < std::chrono::milliseconds(200) && done < total) return;
  last_draw_ = now;
  drawn_ = true;
  unsigned percent = static_cast<unsigned>(done * 100 / total);
  std::fprintf(stderr, "\r\033[Kmites: %s %u%%", label_.c_str(), percent);
  std::fflush(stderr);
}

}  // namespace mites::cli
