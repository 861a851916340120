#include "app/batch_notice.h"

#include <wx/notifmsg.h>
#include <wx/toplevel.h>

#include "app/toolkit_bridge.h"

namespace mites {

namespace {

void send_to_desktop(wxWindow* parent, const wxString& title, const wxString& text) {
  wxNotificationMessage notice(title, text, parent);
  notice.Show(wxNotificationMessage::Timeout_Auto);
}

bool top_level_active(wxWindow* window) {
  auto* top = window == nullptr ? nullptr : dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  return top != nullptr && top->IsActive();
}

}  // namespace

BatchNotice& batch_notice() {
  static BatchNotice notice{std::chrono::seconds(5), send_to_desktop, top_level_active};
  return notice;
}

void notify_batch_end(wxWindow* window, std::chrono::steady_clock::duration took, std::size_t done,
                      std::size_t failed) {
  const BatchNotice& notice = batch_notice();
  if (took < notice.after || !notice.send) return;
  if (notice.window_active && notice.window_active(window)) return;
  notice.send(window, translated("Jumping Mites"),
              wxString::Format(translated("%zu files done, %zu failed"), done, failed));
}

}  // namespace mites
