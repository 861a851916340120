// Runs the built `mites` binary as a user would: as a child process in a
// folder, with standard input from a text or on a pseudo-terminal, and with
// the faults a user's machine has (a file-size limit, a failing disk).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>
#include <utility>
#include <vector>

namespace mites::test {

struct CliResult {
  int status = -1;  // the exit status, or 128 + the signal that ended the process
  bool core_dumped = false;  // the signal that ended it left a core dump
  std::string out;
  std::string err;
};

// Faults injected through a library preloaded into the child (tests/support).
struct Faults {
  std::optional<std::uint64_t> read_fails_at;   // reads from files fail with EIO past this many bytes
  std::optional<std::uint64_t> write_fails_at;  // writes to files fail with ENOSPC past this many bytes
  std::optional<std::uint64_t> hold_at;         // the run holds at the first write past this many bytes
  bool no_unnamed_temporaries = false;          // O_TMPFILE is refused, as by some file systems
  bool no_random = false;                       // the operating system gives no random bytes
  std::optional<std::uint64_t> flip_at;         // the byte written at this offset reaches the file changed
  std::optional<std::uint64_t> free_bytes;      // the free space the file system reports
  std::optional<unsigned> file_size_bits;       // the file size bits it reports (32: FAT's 4 GiB)
};

struct RunOptions {
  std::string stdin_text;
  std::optional<std::uint64_t> file_size_limit;  // RLIMIT_FSIZE of the child, in bytes
  std::optional<mode_t> umask;
  std::optional<Faults> faults;
  // The child's XDG_DATA_HOME, where its key folder lies. When none is
  // given, a fresh folder that goes with the run: no run ever touches the
  // key folder of the user who runs the tests.
  std::optional<std::string> data_home;
  // Bytes the child can read on file descriptor 3 (for --key-fd 3).
  std::optional<std::string> descriptor_3_text;
  // The child's language settings. The default is the C locale, whatever
  // the tests run under, so that every line is the English original.
  std::vector<std::pair<std::string, std::string>> language = {{"LC_ALL", "C"}, {"LANGUAGE", ""}};
  // A copy of mites to run in place of the one built (with catalogs of its own beside it).
  std::optional<std::string> program = {};
};

// A run of mites in the background, so that a test can act while it works.
class MitesProcess {
 public:
  MitesProcess(const std::string& folder, const std::vector<std::string>& arguments, const RunOptions& options);
  ~MitesProcess();
  MitesProcess(const MitesProcess&) = delete;
  MitesProcess& operator=(const MitesProcess&) = delete;

  pid_t pid() const { return child_; }

  // With Faults::hold_at: waits until the run holds (false if it ended
  // first), and lets it go on.
  bool wait_until_held();
  void release();

  void send(int signal);

  // Waits for the end of the run and collects its output.
  CliResult finish();

 private:
  std::string io_;  // a private folder for the child's standard streams and the hold marker
  pid_t child_ = -1;
  std::optional<CliResult> result_;
};

// Runs mites with arguments in folder, feeding stdin_text on standard input.
CliResult run_mites(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& stdin_text = "");
CliResult run_mites(const std::string& folder, const std::vector<std::string>& arguments,
                    const RunOptions& options);

// A run of mites on a pseudo-terminal that is its controlling terminal. The
// test keeps the terminal open, as a shell does, so that its settings can be
// read after mites has ended.
class TerminalSession {
 public:
  // data_home as in RunOptions. With as_ordinary_user, a child of a test
  // that runs as the superuser drops to the unprivileged user nobody (65534)
  // before it starts mites, so that what the system does for ordinary users
  // can be seen; the folder must then let that user in.
  TerminalSession(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::optional<std::string>& data_home = std::nullopt, bool as_ordinary_user = false);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  pid_t pid() const { return child_; }

  // Reads what mites shows until text has appeared count times in all its
  // output so far; false if mites ended first.
  bool wait_for(const std::string& text, std::size_t count = 1);
  void type(const std::string& text);
  void send(int signal);

  // The terminal's settings as they are now.
  termios settings() const;

  // Waits for the end of the run; out holds everything shown on the terminal.
  CliResult finish();

 private:
  bool read_some(int timeout_ms);

  std::string io_;  // a private folder for the default XDG_DATA_HOME
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::string shown_;
  std::optional<CliResult> result_;
};

// Runs mites on a pseudo-terminal, typing each answer after the prompt that asks for it.
CliResult run_mites_on_terminal(const std::string& folder, const std::vector<std::string>& arguments,
                                const std::vector<std::string>& answers);

// How many times text occurs in where.
std::size_t occurrences(const std::string& where, const std::string& text);

}  // namespace mites::test
