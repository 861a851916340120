// Messages: every failure and warning of the system is shown through this hook.
// The window shows a modal message box, the command-line tool prints a line on
// standard error, and tests install a RecordingSink.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mites {

// Receives a text and its caption, both already translated.
using NewsSink = std::function<void(std::string_view text, std::string_view caption)>;

// Installs a sink (an empty one restores the default: standard error) and returns the previous one.
NewsSink set_news_sink(NewsSink sink);

// Shows a text the caller has already translated under the caption "News:".
void shownews(std::string_view text);

// Shows a text under another caption ("Message:", "RED ALERT:", ...); both already translated.
void showmessage(std::string_view text, std::string_view caption);

// Records every message while it lives, then puts the previous sink back.
class RecordingSink {
 public:
  struct Entry {
    std::string text;
    std::string caption;
    bool operator==(const Entry&) const = default;
  };

  RecordingSink();
  ~RecordingSink();
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  std::vector<Entry> entries() const;
  std::vector<std::string> texts() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  NewsSink previous_;
};

}  // namespace mites
