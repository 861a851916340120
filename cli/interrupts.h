// What `mites` does when a signal ends it: no named temporary output is left
// behind and the terminal gets its settings back (echo, after a key prompt).
#pragma once

#include <termios.h>

namespace mites::cli {

// Handles SIGINT, SIGTERM and SIGHUP by cleaning up and then ending the
// process through the same signal, so that the caller sees the usual status
// (130, 143, 129). Ignores SIGXFSZ, so that a file-size limit fails the write
// (EFBIG) and is reported like any write error instead of killing the process.
void install_interrupt_handlers();

// While set, a signal puts these settings back on the terminal fd before the
// process ends.
void remember_terminal(int fd, const termios& settings);
void forget_terminal();

// While set, a signal clears the progress line standard error shows before
// the process ends, so that the shell's prompt does not start on it.
void remember_progress_line(bool shown);

}  // namespace mites::cli
