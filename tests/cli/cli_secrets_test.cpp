// A process that holds a key keeps it to itself: no core dump, no reading of
// its memory by other processes of the same user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "test_support.h"

namespace mites {
namespace {

using test::TempDir;

// Raises this process's core-file limit as far as it goes while it lives, so
// that a child started meanwhile would leave a core file unless it forbids it.
class CoreFilesAllowed {
 public:
  CoreFilesAllowed() {
    getrlimit(RLIMIT_CORE, &previous_);
    rlimit raised = previous_;
    raised.rlim_cur = raised.rlim_max;
    setrlimit(RLIMIT_CORE, &raised);
  }
  ~CoreFilesAllowed() { setrlimit(RLIMIT_CORE, &previous_); }
  CoreFilesAllowed(const CoreFilesAllowed&) = delete;
  CoreFilesAllowed& operator=(const CoreFilesAllowed&) = delete;

 private:
  rlimit previous_{};
};

// The signal that crashes the child. A sanitizer catches SIGSEGV to print its
// own report and exits 1; SIGABRT it leaves to the system, which would dump
// a core for it just the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr int crash_signal = SIGABRT;
#else
constexpr int crash_signal = SIGSEGV;
#endif

// The owner the system gives the file /proc/PID/NAME of a running process:
// the process's own user, or root for a process that may not be dumped.
uid_t proc_owner(pid_t pid, const std::string& name) {
  struct stat info {};
  if (stat(("/proc/" + std::to_string(pid) + "/" + name).c_str(), &info) != 0) return static_cast<uid_t>(-1);
  return info.st_uid;
}

// The line of /proc/PID/limits for the core-file size, as the system prints it.
std::string core_limit_line(pid_t pid) {
  const test::Bytes limits = test::read_file("/proc/" + std::to_string(pid) + "/limits");
  const std::string text(limits.begin(), limits.end());
  const std::size_t at = text.find("Max core file size");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// Each command that reads a key is, while it waits for it, a process that
// the system treats as holding secrets: /proc/PID/status and /proc/PID/mem
// belong to root although the process runs as an ordinary user, its
// core-file limit is zero, and a crash leaves no core file, even where core
// files are allowed.
TEST(CliSecrets, AProcessWaitingForItsKeyCannotBeDumpedOrRead) {
  const std::vector<std::vector<std::string>> commands = {
      {"encipher", "plain"}, {"decipher", "cipher_c3"}, {"hide", "plain"}, {"unhide", "abcd"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    TempDir dir;
    // The ordinary user the child runs as must be able to leave a core file here.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    test::write_file(dir.file("plain"), test::text_bytes("plain"));
    test::write_file(dir.file("cipher_c3"), test::Bytes(130, 7));
    test::write_file(dir.file("abcd"), test::text_bytes("hidden"));
    for (const char* name : {"plain", "cipher_c3", "abcd"}) {
      std::filesystem::permissions(dir.file(name), std::filesystem::perms::all);
    }
    CoreFilesAllowed allowed;
    test::TerminalSession session(dir.path(), command, std::nullopt, true);
    ASSERT_TRUE(session.wait_for("Key")) << session.finish().out;
    EXPECT_EQ(proc_owner(session.pid(), "status"), 0u);
    EXPECT_EQ(proc_owner(session.pid(), "mem"), 0u);
    EXPECT_NE(core_limit_line(session.pid()).find("0                    0"), std::string::npos)
        << core_limit_line(session.pid());
    session.send(crash_signal);
    const test::CliResult result = session.finish();
    EXPECT_EQ(result.status, 128 + crash_signal);
    EXPECT_FALSE(result.core_dumped);
    for (const std::string& name : dir.entries()) EXPECT_EQ(name.rfind("core", 0), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace mites
