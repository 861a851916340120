// The desktop notification at the end of a long batch: when the work on
// several files took longer than a few seconds and the window is not the
// active one, one notification says how many files were done and failed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include <wx/string.h>

class wxWindow;

namespace mites {

struct BatchNotice {
  // Shorter batches end in front of the user: no notification.
  std::chrono::milliseconds after{std::chrono::seconds(5)};
  // Sends the notification. The default hands it to the desktop without
  // waiting; where no notification service runs, nothing shows and nothing fails.
  std::function<void(wxWindow* parent, const wxString& title, const wxString& text)> send;
  // Whether the user looks at the window: its top-level window is the active one.
  std::function<bool(wxWindow* window)> window_active;
};

// The one setting the window uses; tests replace its fields.
BatchNotice& batch_notice();

// Sends the notification when the batch took longer than batch_notice().after
// and window is not active.
void notify_batch_end(wxWindow* window, std::chrono::steady_clock::duration took, std::size_t done,
                      std::size_t failed);

}  // namespace mites
