/*
 * Routes every message to one process-wide sink, a function-local static that writes to standard
 * error until set_news_sink swaps it. RecordingSink installs a recording sink and restores the
 * previous one when destroyed, so nested recorders unwind in reverse order.
 */
#include "common/news.h"

#include <cstdio>
#include <utility>

#include "common/translate.h"

namespace mites {

namespace {

void print_to_stderr(std::string_view text, std::string_view caption) {
  std::fprintf(stderr, "%.*s %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
}

NewsSink& current_sink() {
  static NewsSink sink = print_to_stderr;
  return sink;
}

}  // namespace

NewsSink set_news_sink(NewsSink sink) {
  // An empty sink becomes the default, so showmessage never calls an empty function.
  if (!sink) sink = print_to_stderr;
  return std::exchange(current_sink(), std::move(sink));
}

void shownews(std::string_view text) { showmessage(text, tr("News:")); }

void showmessage(std::string_view text, std::string_view caption) { current_sink()(text, caption); }

RecordingSink::RecordingSink() {
  // The sink captures this, which is why copying is deleted; the mutex guards entries_ between
  // this sink and the accessors.
  previous_ = set_news_sink([this](std::string_view text, std::string_view caption) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::string(text), std::string(caption)});
  });
}

RecordingSink::~RecordingSink() { set_news_sink(std::move(previous_)); }

std::vector<RecordingSink::Entry> RecordingSink::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> RecordingSink::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  for (const Entry& entry : entries_) result.push_back(entry.text);
  return result;
}

void RecordingSink::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace mites
