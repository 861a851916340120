/*
 * Runs the mites program as a forked child in a given folder and turns its end into a CliResult of
 * exit status, output and error text. MitesProcess gives the child its standard input, and
 * optionally descriptor 3, from files in a private temporary folder, sends its output and errors
 * to files there, and reads them back in finish(); faults reach a preloaded library as environment
 * variables. TerminalSession instead makes a pseudo-terminal the child's controlling terminal and
 * gathers everything read from the master side into shown_. Both classes kill a child that
 * outlives a two-minute limit. Both cache the result, so finish() can be called again and the
 * destructor knows whether the child still needs killing and reaping.
 */
#include "cli/cli_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "test_support.h"

// Read by environment_with, so the child starts from the test's own environment.
extern char** environ;

namespace mites::test {

namespace {

// A run that has not ended by then is taken to hang: it is killed, so that
// the test fails instead of stalling the suite.
constexpr auto hang_limit = std::chrono::minutes(2);

// A missing file reads as empty text, as when the child exited 127 before opening its output
// files; an error from exists counts as missing.
std::string slurp(const std::string& path) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return "";
  Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// argv or envp for exec: pointers into strings that outlive the call.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // Each pointer stays valid only while texts is neither destroyed nor grown, which is why the
  // constructors keep both vectors alive up to execve.
  for (std::string& text : texts) pointers.push_back(text.data());
  // execve needs both arrays to end in a null pointer.
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> command_line(const std::vector<std::string>& arguments,
                                      const std::string& program = MITES_CLI_PATH) {
  // argv[0] is the program path, which execve also uses as the file to run.
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// The test's environment with the given variables set (replacing any of the same name).
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    bool replaced = false;
    // The match is a prefix of the name plus '=' at position 0, so setting LANG does not drop
    // LANGUAGE; "LC_ALL=en_US.UTF-8" is dropped for the later "LC_ALL=C".
    for (const auto& [name, value] : settings) replaced = replaced || text.rfind(name + "=", 0) == 0;
    if (!replaced) result.push_back(text);
  }
  for (const auto& [name, value] : settings) result.push_back(name + "=" + value);
  return result;
}

// An unset variable reads as empty.
std::string inherited(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

std::vector<std::pair<std::string, std::string>> fault_settings(const Faults& faults, const std::string& marker) {
  std::string preload = MITES_FAULT_INJECTION_PATH;
  // The fault library goes first, and any preload the tests already run with stays behind it: an
  // inherited "libx.so" gives the fault path, a space, then "libx.so".
  if (!inherited("LD_PRELOAD").empty()) preload += " " + inherited("LD_PRELOAD");
  // Inherited sanitizer options are kept and the new one is joined with a colon, so
  // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
  std::string asan = inherited("ASAN_OPTIONS");
  // In the sanitizer build the preloaded library comes before the sanitizer's
  // runtime, which it would otherwise refuse.
  asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  std::vector<std::pair<std::string, std::string>> settings = {{"LD_PRELOAD", preload}, {"ASAN_OPTIONS", asan}};
  // Each fault is set only when present, so a default Faults adds only the preload; hold_at also
  // passes the marker path that wait_until_held waits for and release removes.
  if (faults.read_fails_at) settings.emplace_back("MITES_TEST_READ_FAILS_AT", std::to_string(*faults.read_fails_at));
  if (faults.write_fails_at) settings.emplace_back("MITES_TEST_WRITE_FAILS_AT", std::to_string(*faults.write_fails_at));
  if (faults.hold_at) {
    settings.emplace_back("MITES_TEST_HOLD_AT", std::to_string(*faults.hold_at));
    settings.emplace_back("MITES_TEST_HOLD_FILE", marker);
  }
  if (faults.no_unnamed_temporaries) settings.emplace_back("MITES_TEST_NO_TMPFILE", "1");
  if (faults.no_random) settings.emplace_back("MITES_TEST_NO_RANDOM", "1");
  if (faults.flip_at) settings.emplace_back("MITES_TEST_FLIP_AT", std::to_string(*faults.flip_at));
  if (faults.free_bytes) settings.emplace_back("MITES_TEST_FREE_BYTES", std::to_string(*faults.free_bytes));
  if (faults.file_size_bits) {
    settings.emplace_back("MITES_TEST_FILE_SIZE_BITS", std::to_string(*faults.file_size_bits));
  }
  return settings;
}

// Shell-style status: an exit code as it is, a signal as 128 plus its number, so SIGKILL (9) gives
// 137.
int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// The raw wait status once the child has ended, else none.
std::optional<int> reap_if_ended(pid_t child) {
  int wait_status = 0;
  // WNOHANG returns 0 while the child runs and -1 on error; both count as not ended.
  if (waitpid(child, &wait_status, WNOHANG) != child) return std::nullopt;
  return wait_status;
}

// Waits for the child, killing it once it has run past the hang limit; its
// status as CliResult gives it, and whether it left a core dump.
int reap(pid_t child, std::string& err, bool* core_dumped) {
  auto deadline = std::chrono::steady_clock::now() + hang_limit;
  while (true) {
    if (std::optional<int> wait_status = reap_if_ended(child)) {
      if (core_dumped != nullptr) *core_dumped = WIFSIGNALED(*wait_status) && WCOREDUMP(*wait_status);
      return status_of(*wait_status);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      err += "[the test killed mites: it did not end]\n";
      // Pushing the deadline to the far end means the kill and the note happen once, and the loop
      // then waits for the killed child to be reaped.
      deadline = std::chrono::steady_clock::time_point::max();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string make_private_folder() {
  // mkdtemp replaces the six X's in place, so pattern becomes the path of the folder it created.
  std::string pattern = (std::filesystem::temp_directory_path() / "mites-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

std::size_t occurrences(const std::string& where, const std::string& text) {
  std::size_t count = 0;
  // The search restarts one past each match, so overlaps count: "aa" occurs twice in "aaa".
  for (std::size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + 1)) ++count;
  return count;
}

MitesProcess::MitesProcess(const std::string& folder, const std::vector<std::string>& arguments,
                           const RunOptions& options)
    : io_(make_private_folder()) {
  // Standard input is a regular file, so the child reads the text and then end of file.
  write_file(io_ + "/in", Bytes(options.stdin_text.begin(), options.stdin_text.end()));
  const std::string descriptor_3_text = options.descriptor_3_text.value_or("");
  write_file(io_ + "/fd3", Bytes(descriptor_3_text.begin(), descriptor_3_text.end()));
  const bool with_descriptor_3 = options.descriptor_3_text.has_value();
  std::vector<std::string> argv_texts = command_line(arguments, options.program.value_or(MITES_CLI_PATH));
  std::vector<std::pair<std::string, std::string>> settings;
  // Without faults nothing is preloaded and no fault variable is set.
  if (options.faults) settings = fault_settings(*options.faults, io_ + "/held");
  // The default data home lies inside io_ and is removed with it in the destructor.
  settings.emplace_back("XDG_DATA_HOME", options.data_home.value_or(io_ + "/data"));
  settings.insert(settings.end(), options.language.begin(), options.language.end());
  std::vector<std::string> env_texts = environment_with(settings);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);
  std::string in = io_ + "/in", out = io_ + "/out", err = io_ + "/err", fd3 = io_ + "/fd3";
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    // Only async-signal-safe calls from here on: everything was prepared before the fork.
    // A session of its own: no controlling terminal, as under a scheduler, whether or not the tests have one.
    setsid();
    int in_fd = open(in.c_str(), O_RDONLY);
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 127 marks a failed setup, the same status as a failed execve.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(127);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (with_descriptor_3) {
      int extra_fd = open(fd3.c_str(), O_RDONLY);
      // open can already return 3 when 0 to 2 are taken and 3 is free; dup2 is needed only
      // otherwise.
      if (extra_fd < 0 || (extra_fd != 3 && dup2(extra_fd, 3) != 3)) _exit(127);
    }
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (options.file_size_limit) {
      // Soft and hard limits are equal, so the child cannot raise its own limit.
      rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.umask) umask(*options.umask);
    // envp replaces the whole environment; nothing else is inherited.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

MitesProcess::~MitesProcess() {
  // result_ is set only by finish(), so an unfinished run is killed and reaped here rather than
  // left running.
  if (!result_) {
    kill(child_, SIGKILL);
    int ignored = 0;
    waitpid(child_, &ignored, 0);
  }
  std::error_code ignored;
  // Errors are ignored, since a destructor must not throw.
  std::filesystem::remove_all(io_, ignored);
}

bool MitesProcess::wait_until_held() {
  std::string marker = io_ + "/held";
  auto deadline = std::chrono::steady_clock::now() + hang_limit;
  while (!std::filesystem::exists(marker)) {
    // Peek without reaping, so that finish() still sees the status.
    siginfo_t info{};
    // WNOWAIT leaves the ended child waitable, so finish() can still reap it.
    if (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child_)
      return false;
    // A timeout also gives false, the same as an early end.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void MitesProcess::release() {
  std::error_code ignored;
  // Removing the marker is what release does; a marker that is already gone is ignored.
  std::filesystem::remove(io_ + "/held", ignored);
}

void MitesProcess::send(int signal) { kill(child_, signal); }

CliResult MitesProcess::finish() {
  // A child can be reaped only once, so later calls return the stored result.
  if (result_) return *result_;
  CliResult result;
  std::string watchdog;
  result.status = reap(child_, watchdog, &result.core_dumped);
  result.out = slurp(io_ + "/out");
  // The watchdog note comes after whatever the child wrote itself.
  result.err = slurp(io_ + "/err") + watchdog;
  result_ = result;
  return result;
}

CliResult run_mites(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& stdin_text) {
  RunOptions options;
  options.stdin_text = stdin_text;
  return run_mites(folder, arguments, options);
}

CliResult run_mites(const std::string& folder, const std::vector<std::string>& arguments,
                    const RunOptions& options) {
  MitesProcess process(folder, arguments, options);
  return process.finish();
}

TerminalSession::TerminalSession(const std::string& folder, const std::vector<std::string>& arguments,
                                 const std::optional<std::string>& data_home, bool as_ordinary_user)
    : io_(make_private_folder()) {
  // Only a process running as root can change its user, so as_ordinary_user has no effect
  // otherwise.
  const bool drop_to_nobody = as_ordinary_user && geteuid() == 0;
  std::vector<std::string> argv_texts = command_line(arguments);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<std::string> env_texts = environment_with(
      {{"XDG_DATA_HOME", data_home.value_or(io_ + "/data")}, {"LC_ALL", "C"}, {"LANGUAGE", ""}});
  std::vector<char*> envp = pointers_to(env_texts);
  // slave_ stays open in the parent, so settings() still works after mites has ended.
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  // Close-on-exec keeps the master out of programs that later forks exec, such as a MitesProcess.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // A terminal as a shell leaves it: lines, echo, and the interrupt character on.
  termios usual = settings();
  // The flags are set before the fork, so mites starts on a terminal already in this state.
  usual.c_lflag |= ECHO | ICANON | ISIG;
  if (tcsetattr(slave_, TCSANOW, &usual) != 0) throw std::runtime_error("tcsetattr failed");
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    close(master_);
    // A session of its own with the terminal as its controlling terminal,
    // so that the interrupt character reaches it as SIGINT.
    if (login_tty(slave_) != 0) _exit(127);
    if (chdir(folder.c_str()) != 0) _exit(127);
    // Groups and group id go before the user id, since after setuid the process may no longer
    // change them.
    if (drop_to_nobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

TerminalSession::~TerminalSession() {
  if (!result_) {
    kill(child_, SIGKILL);
    int ignored = 0;
    waitpid(child_, &ignored, 0);
  }
  close(master_);
  close(slave_);
  std::error_code ignored;
  std::filesystem::remove_all(io_, ignored);
}

bool TerminalSession::read_some(int timeout_ms) {
  pollfd watch{master_, POLLIN, 0};
  // A timeout or a poll error gives false; a timeout of 0 returns at once.
  if (poll(&watch, 1, timeout_ms) <= 0) return false;
  char buffer[512];
  ssize_t got = read(master_, buffer, sizeof buffer);
  // End of input or a read error stops reading.
  if (got <= 0) return false;
  shown_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool TerminalSession::wait_for(const std::string& text, std::size_t count) {
  auto deadline = std::chrono::steady_clock::now() + hang_limit;
  // The count is over all output so far, so count 2 waits for the second prompt.
  while (occurrences(shown_, text) < count) {
    if (result_ || std::chrono::steady_clock::now() > deadline) return false;
    siginfo_t info{};
    // Peeking with WNOWAIT leaves the child for finish() to reap.
    bool ended =
        waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child_;
    // Once the child has ended, reads no longer wait; when nothing is left to read, the answer
    // rests on what was already shown.
    if (!read_some(ended ? 0 : 20) && ended) return occurrences(shown_, text) >= count;
  }
  return true;
}

// A short or failed write is ignored; the negated void cast silences the unused-result warning.
void TerminalSession::type(const std::string& text) { (void)!write(master_, text.data(), text.size()); }

void TerminalSession::send(int signal) { kill(child_, signal); }

termios TerminalSession::settings() const {
  termios now{};
  if (tcgetattr(slave_, &now) != 0) throw std::runtime_error("tcgetattr failed");
  return now;
}

CliResult TerminalSession::finish() {
  if (result_) return *result_;
  CliResult result;
  auto deadline = std::chrono::steady_clock::now() + hang_limit;
  std::optional<int> status;
  // Output is read while waiting, so a child blocked writing to a full terminal can go on.
  while (!(status = reap_if_ended(child_))) {
    read_some(20);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child_, SIGKILL);
      result.err = "[the test killed mites: it did not end]\n";
      deadline = std::chrono::steady_clock::time_point::max();
    }
  }
  // Drains what the child wrote before it ended.
  while (read_some(0)) {
  }
  result.status = status_of(*status);
  result.core_dumped = WIFSIGNALED(*status) && WCOREDUMP(*status);
  // With echo on, typed answers also appear in out unless mites turns echo off.
  result.out = shown_;
  result_ = result;
  return result;
}

CliResult run_mites_on_terminal(const std::string& folder, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& answers) {
  TerminalSession session(folder, arguments);
  // Answer i is typed after the (i+1)-th "Key" appears; if mites ends first, the remaining answers
  // are never typed.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (!session.wait_for("Key", i + 1)) break;
    session.type(answers[i] + "\n");
  }
  return session.finish();
}

}  // namespace mites::test
