#include "app/batch_notice.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include <wx/process.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/toolkit_bridge.h"

namespace mites {

namespace {

bool top_level_active(wxWindow* window) {
  auto* top = window == nullptr ? nullptr : dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  return top != nullptr && top->IsActive();
}

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A value in a D-Bus address: bytes other than the few plain ones as %XX.
std::string address_value(const std::string& text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
    if (plain) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += hex[byte >> 4];
      escaped += hex[byte & 15];
    }
  }
  return escaped;
}

// A string as gdbus reads its arguments: a quoted text, so that no text is
// taken for a number or a list.
std::string quoted(const wxString& text) {
  std::string literal = "\"";
  for (const char c : to_utf8(text)) {
    if (c == '"' || c == '\\') literal += '\\';
    literal += c;
  }
  literal += '"';
  return literal;
}

// The notification's process ends on its own; its output (the id the
// service gave) is read by nobody and goes with it.
class NotificationProcess : public wxProcess {
 public:
  NotificationProcess() { Redirect(); }
  void OnTerminate(int, int) override { delete this; }
};

}  // namespace

BatchNotice& batch_notice() {
  static BatchNotice notice{std::chrono::seconds(5), send_desktop_notification, top_level_active};
  return notice;
}

void BatchTiming::ended(wxWindow* window, std::size_t done, std::size_t failed) const {
  const BatchNotice& notice = batch_notice();
  if (notice.now() - started_ < notice.after || !notice.send) return;
  if (notice.window_active && notice.window_active(window)) return;
  notice.send(window, translated("Jumping Mites"),
              wxString::Format(translated("%zu files done, %zu failed"), done, failed));
}

std::string session_bus_address() {
  if (const char* address = variable("DBUS_SESSION_BUS_ADDRESS")) return address;
  if (const char* runtime = variable("XDG_RUNTIME_DIR")) {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status {};
    if (stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      return std::string("unix:path=").append(address_value(socket));
    }
  }
  return {};
}

void send_desktop_notification(wxWindow*, const wxString& title, const wxString& text) {
  const std::string address = session_bus_address();
  if (address.empty()) return;
  const std::vector<std::string> arguments = {
      "gdbus", "call", "--address", address, "--dest", "org.freedesktop.Notifications", "--object-path",
      "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify", "--timeout", "20",
      // application, replaced id, icon, summary, body, actions, hints, expiry (the service's default)
      quoted("jumping-mites"), "uint32 0", quoted("dialog-information"), quoted(title), quoted(text), "@as []",
      "@a{sv} {}", "int32 -1"};
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  auto* process = new NotificationProcess();
  // No gdbus: nothing shows, and nothing else happens.
  if (wxExecute(argv.data(), wxEXEC_ASYNC, process) <= 0) delete process;
}

}  // namespace mites
