// Whether a window can be opened at all, checked before the toolkit starts so
// that a missing display gets a clear word instead of the toolkit's error.
#pragma once

#include <string>

struct _XDisplay;

namespace mites {

class DisplayCheck {
 public:
  DisplayCheck();
  // The test's connection is closed only here: closing it right before the
  // toolkit connects makes the toolkit's own connection fail now and then.
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // Empty when a display is there; otherwise what is missing, in a sentence (looked up).
  const std::string& missing_reason() const { return missing_reason_; }

 private:
  _XDisplay* connection_ = nullptr;
  std::string missing_reason_;
};

}  // namespace mites
