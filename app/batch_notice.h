// The desktop notification at the end of a long batch: when the work on
// several files took longer than a few seconds and the window is not the
// active one, one notification says how many files were done and failed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <wx/string.h>

class wxWindow;

namespace mites {

struct BatchNotice {
  // Shorter batches end in front of the user: no notification.
  std::chrono::milliseconds after{std::chrono::seconds(5)};
  // Sends the notification (send_desktop_notification unless a test says otherwise).
  std::function<void(wxWindow* parent, const wxString& title, const wxString& text)> send;
  // Whether the user looks at the window: its top-level window is the active one.
  std::function<bool(wxWindow* window)> window_active;
  // The clock a batch is timed with.
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The one setting the window uses; tests replace its fields.
BatchNotice& batch_notice();

// Times one batch, from its making to ended().
class BatchTiming {
 public:
  BatchTiming() : started_(batch_notice().now()) {}
  // Sends the notification when the batch took longer than batch_notice().after
  // and window is not active.
  void ended(wxWindow* window, std::size_t done, std::size_t failed) const;

 private:
  std::chrono::steady_clock::time_point started_;
};

// The address of the user's session bus: DBUS_SESSION_BUS_ADDRESS, else the
// bus socket in XDG_RUNTIME_DIR; empty when there is neither, as no bus is
// started only to carry a notification.
std::string session_bus_address();

// Hands the notification to the desktop's notification service on the
// session bus, in a process of its own (gdbus) that the window never waits
// for: a service that is missing or does not answer costs the window nothing,
// and nothing shows. (The toolkit's own notification waits for the service's
// answer, up to half a minute.)
void send_desktop_notification(wxWindow* parent, const wxString& title, const wxString& text);

}  // namespace mites
