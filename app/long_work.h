// Progress of a file command. For a file of a few MiB or more, and for any
// work that has already taken longer than a moment, it shows a progress
// dialog (percentage, elapsed and remaining time) while the core works; its
// Cancel makes the core stop and leave no output behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/progdlg.h>
#include <wx/string.h>

#include "common/progress.h"

class wxWindow;

namespace mites {

// Files from this size on get the dialog from their first progress report.
inline constexpr std::uint64_t long_work_threshold = 4u << 20;
// Smaller work gets it once it has run this long, so that the window never
// stays frozen for longer (the cipher's speed depends on the machine).
inline constexpr std::chrono::milliseconds long_work_delay{250};

class LongWork {
 public:
  LongWork(wxWindow* parent, wxString title, wxString file_name);
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // The callback handed to the core; valid while this object lives.
  ProgressFn progress();
  bool cancelled() const { return cancelled_; }
  // For a batch of count files under one dialog: the file at index (from 0)
  // comes next, with its command's title; the dialog's bar then shows the
  // whole batch, and its message the file and its place in the batch.
  void start_file(std::size_t index, std::size_t count, wxString title, wxString file_name);
  // Removes the dialog, so that the outcome box stands alone.
  void finish();

 private:
  bool report(std::uint64_t done, std::uint64_t total);

  wxWindow* parent_;
  wxString title_;
  wxString file_name_;
  std::unique_ptr<wxProgressDialog> dialog_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_update_{};
  bool cancelled_ = false;
  std::size_t index_ = 0;
  std::size_t count_ = 1;
};

}  // namespace mites
