/*
 * Gives "-" its meaning for a command. plan_streams checks the options once, before anything is
 * read, and fills a StreamPlan. planned_file then turns the given path into the PlannedFile an
 * operation works on. When the input is "-", it first copies standard input into a SpooledInput,
 * an unnamed temporary file that the operation opens through /proc/self/fd. The SpooledInput must
 * outlive that work, because closing its descriptor drops the copy.
 */
#include "cli/streams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/commands.h"
#include "cli/key_input.h"
#include "cli/terminal.h"
#include "common/files.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

int unnamed_spool() {
  const char* folder = std::getenv("TMPDIR");
  const int fd = open(folder != nullptr && *folder != '\0' ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // A descriptor is returned on success, and also on any error other than the three that mean the
  // folder takes no O_TMPFILE files; only those three fall back to an anonymous memory file.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  return memfd_create("mites standard input", MFD_CLOEXEC);
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so a descriptor that takes nothing cannot loop
    // forever.
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

SpooledInput::~SpooledInput() {
  if (fd_ >= 0) close(fd_);
}

Outcome SpooledInput::spool() {
  fd_ = unnamed_spool();
  if (fd_ < 0) return Outcome::failed(Failure::cannot_create_output, errno);
  std::vector<std::uint8_t> buffer(file_chunk_size);
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // EINTR retries the read; any other read error ends the copy, and end of input (got == 0)
    // completes it.
    if (got < 0) return Outcome::failed(Failure::read_error, errno);
    if (got == 0) return Outcome::done();
    if (!write_all(fd_, buffer.data(), static_cast<std::size_t>(got))) {
      return Outcome::failed(Failure::write_error, errno);
    }
  }
}

// Valid only while fd_ is open, that is, for the life of this SpooledInput after a successful
// spool.
std::string SpooledInput::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

StreamPlan::~StreamPlan() {
  if (terminal >= 0) close(terminal);
}

namespace {

// Says why (already looked up) and gives the usage status.
int refuse(const std::string& why) {
  say(why + tr(" (see mites --help)"));
  return exit_usage;
}

}  // namespace

int plan_streams(const Options& options, StreamUse use, StreamPlan& plan) {
  const std::size_t inputs = options.files.size();
  // Any of the files equal to "-" marks standard input; with two inputs such as "a -" the next
  // check refuses.
  for (const std::string& file : options.files) plan.from_standard_input |= file == standard_stream;
  if (plan.from_standard_input && inputs > 1) return refuse(tr("standard input (-) can only be the one input"));
  if (options.output && inputs != 1) {
    return refuse(filled(tr("-o takes exactly one input, not %d"), {std::to_string(inputs)}));
  }
  if (options.output && *options.output != standard_stream) plan.output = options.output;
  // Without -o, "-" as the input sends the result to standard output; with -o, only "-o -" does.
  plan.to_standard_output = options.output ? *options.output == standard_stream : plan.from_standard_input;
  if (plan.to_standard_output && (options.remove_source || options.seal || options.signing_key)) {
    return refuse(tr("--remove, --seal and --sign need an output file, not standard output"));
  }
  if (plan.from_standard_input && options.remove_source) return refuse(tr("--remove cannot remove standard input"));
  if (use.binary_output && plan.to_standard_output && isatty(STDOUT_FILENO)) {
    say(tr("refusing to write binary data to a terminal; use -o FILE"));
    return exit_usage;
  }
  // A --key-fd given together with --sign does not count as the cipher key's source here.
  const bool key_given = options.key_file || (options.key_fd && !options.signing_key);
  if (plan.from_standard_input && use.asks_key && !key_given) {
    // The passphrase must then come from the terminal, since standard input is the data;
    // ~StreamPlan closes this descriptor.
    plan.terminal = open_controlling_terminal();
    if (plan.terminal < 0) {
      return refuse(
          tr("standard input carries the data: give the key with --key-file or --key-fd, or run on a terminal"));
    }
  }
  return exit_ok;
}

std::optional<PlannedFile> planned_file(const std::string& path, const std::string& own_output,
                                        const StreamPlan& streams, SpooledInput& spool, bool enciphered_input) {
  // -o PATH wins; otherwise standard output is marked by an empty output, else the command's own
  // output name.
  const std::string output = streams.output.value_or(streams.to_standard_output ? "" : own_output);
  if (!streams.from_standard_input) return PlannedFile{path, output, enciphered_input};
  // Standard input is read only here, so a failed copy is reported under the name "-".
  if (Outcome spooled = spool.spool(); !spooled.ok()) {
    report_failure(standard_stream, spooled, "");
    return std::nullopt;
  }
  return PlannedFile{spool.path(), output, enciphered_input, standard_stream};
}

}  // namespace mites::cli
