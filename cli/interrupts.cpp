#include "cli/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "common/files.h"

namespace mites::cli {

namespace {

// Written before the flag is set and read only by the handler once the flag is seen.
termios saved_settings{};
std::atomic<int> saved_terminal{-1};
std::atomic<bool> progress_line_shown{false};

void end_through(int signal_number) {
  end_temporaries_on_signal();
  int terminal = saved_terminal.load();
  if (terminal >= 0) tcsetattr(terminal, TCSANOW, &saved_settings);
  if (progress_line_shown.load()) {
    static constexpr char clear_line[] = "\r\033[K";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, clear_line, sizeof clear_line - 1);
  }
  // The default action, now that it is back, ends the process as the signal would have.
  signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = end_through;
  sigemptyset(&action.sa_mask);
  // One cleanup at a time: the other ending signals wait while it runs.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    sigaction(signal_number, nullptr, &before);
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (before.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

void remember_terminal(int fd, const termios& settings) {
  saved_settings = settings;
  saved_terminal.store(fd);
}

void forget_terminal() { saved_terminal.store(-1); }

void remember_progress_line(bool shown) { progress_line_shown.store(shown); }

}  // namespace mites::cli
