// The desktop notification's way out: which session bus it takes, and that
// handing it over never waits for the notification service.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/batch_notice.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (none: unsets it) for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// A listening Unix socket at path that nobody answers on: a session bus
// whose notification service never replies.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path) : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bound_ = socket_ >= 0 && bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
             listen(socket_, 4) == 0;
  }
  ~SilentBus() {
    if (client_ >= 0) close(client_);
    if (socket_ >= 0) close(socket_);
  }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  bool bound() const { return bound_; }
  // Takes a waiting client, if one has come.
  bool accept_client() {
    if (client_ < 0) client_ = accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK);
    return client_ >= 0;
  }
  // What the client has sent so far.
  const std::string& received() {
    char buffer[256];
    ssize_t count = 0;
    while (client_ >= 0 && (count = read(client_, buffer, sizeof(buffer))) > 0) received_.append(buffer, count);
    return received_;
  }

 private:
  int socket_;
  int client_ = -1;
  bool bound_ = false;
  std::string received_;
};

bool gdbus_found() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/gdbus").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

TEST(SessionBus, TheGivenAddressElseTheRuntimeFoldersSocketElseNone) {
  const test::TempDir folder;
  const fs::path runtime = folder.path() / "run time";
  fs::create_directories(runtime);
  const fs::path no_socket = folder.path() / "plain";
  fs::create_directories(no_socket);
  test::write_file((no_socket / "bus").string(), test::text_bytes("a file, not a socket"));
  SilentBus socket((runtime / "bus").string());
  ASSERT_TRUE(socket.bound());

  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> runtime_folder;
    std::string address;
  };
  const Case cases[] = {
      {"unix:path=/somewhere/bus", runtime.string(), "unix:path=/somewhere/bus"},
      {std::nullopt, runtime.string(), "unix:path=" + folder.path().string() + "/run%20time/bus"},
      {"", runtime.string(), "unix:path=" + folder.path().string() + "/run%20time/bus"},
      {std::nullopt, no_socket.string(), ""},
      {std::nullopt, folder.path().string(), ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.given.value_or("(unset)") + ", " + test_case.runtime_folder.value_or("(unset)"));
    const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", test_case.given);
    const ScopedVariable run("XDG_RUNTIME_DIR", test_case.runtime_folder);
    EXPECT_EQ(session_bus_address(), test_case.address);
  }
}

// The bus is served by this thread only, and only after the notification is
// handed over: a sender that waited for the service would never come back.
TEST(DesktopNotification, IsHandedToTheBusWithoutWaitingForAnAnswer) {
  if (!gdbus_found()) GTEST_SKIP() << "no gdbus here: the window sends no notification";
  const test::TempDir folder;
  const std::string path = folder.file("bus");
  SilentBus bus(path);
  ASSERT_TRUE(bus.bound());
  const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

  send_desktop_notification(nullptr, "Jumping Mites", "3 files done, 1 failed");

  ASSERT_TRUE(pump_until([&] { return bus.accept_client(); })) << "nothing came to the session bus";
  // A D-Bus client opens with a zero byte and its authentication.
  ASSERT_TRUE(pump_until([&] { return bus.received().size() >= 5; }));
  EXPECT_EQ(bus.received().substr(0, 5), std::string("\0AUTH", 5));
}

}  // namespace
}  // namespace mites::gui_test
