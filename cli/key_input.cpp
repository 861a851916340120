#include "cli/key_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/interrupts.h"
#include "common/secrets.h"
#include "common/translate.h"

namespace mites::cli {

namespace {

// A line end ("\r\n" at most) may follow the longest key.
constexpr std::size_t line_end_room = 2;

// Bytes read for a key, wiped when they go.
struct KeyBytes {
  std::vector<std::uint8_t> bytes;
  KeyBytes() { bytes.reserve(longest_key + line_end_room + 1); }
  ~KeyBytes() { secure_wipe(bytes.data(), bytes.capacity()); }
  KeyBytes(const KeyBytes&) = delete;
  KeyBytes& operator=(const KeyBytes&) = delete;
};

// Removes one trailing "\n" or "\r\n".
void drop_line_end(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
}

// A text about the secret noun names, a key or a passphrase, looked up:
// each is a sentence of its own, as the languages word them differently.
std::string about(const std::string& noun, const char* key_text, const char* passphrase_text) {
  return tr(noun == passphrase_noun ? passphrase_text : key_text);
}

std::string too_long(const std::string& noun) {
  return filled(
      about(noun, marked("the key is longer than %d bytes"), marked("the passphrase is longer than %d bytes")),
      {std::to_string(longest_key)});
}

// Why the key cannot be used, or empty when it can.
std::string refusal(const std::vector<std::uint8_t>& key, const std::string& noun) {
  if (key.empty()) return about(noun, marked("the key is empty"), marked("the passphrase is empty"));
  if (key.size() > longest_key) return too_long(noun);
  if (std::find(key.begin(), key.end(), 0) != key.end()) {
    return about(noun, marked("a key cannot contain a zero byte"), marked("a passphrase cannot contain a zero byte"));
  }
  return "";
}

// A key that cannot be used, and why.
Failed refused(std::string why) { return Failed(Failure::key_refused, std::move(why)); }

// The key from bytes that were read, or why it is refused.
Result<SecretBytes> accepted(KeyBytes& read, const std::string& noun) {
  drop_line_end(read.bytes);
  if (std::string why = refusal(read.bytes, noun); !why.empty()) return refused(why);
  // Every key and passphrase the tool takes passes here: kept out of swap
  // and core dumps for the rest of the run.
  SecretBytes key(read.bytes.data(), read.bytes.size());
  lock_secret_memory(key.data(), key.size());
  return key;
}

enum class LineEnd { newline, end_of_input, too_long, read_error };

// Reads one line from fd, byte by byte so that nothing past the line is
// consumed, and never more bytes than a key and its line end can have. The
// newline itself is not kept.
LineEnd read_line(int fd, std::vector<std::uint8_t>& line) {
  constexpr std::size_t limit = longest_key + line_end_room;
  while (line.size() < limit) {
    char c = 0;
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LineEnd::read_error;
    if (got == 0) return LineEnd::end_of_input;
    if (c == '\n') return LineEnd::newline;
    line.push_back(static_cast<std::uint8_t>(c));
  }
  return LineEnd::too_long;
}

// Puts the terminal's settings back when it goes, and tells the signal
// handlers to do so while it lives.
class EchoOff {
 public:
  explicit EchoOff(int tty) : tty_(tty), changed_(tcgetattr(tty, &saved_) == 0) {
    if (!changed_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    remember_terminal(tty_, saved_);
    tcsetattr(tty_, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (!changed_) return;
    // TCSAFLUSH also drops whatever was typed past a refused key.
    tcsetattr(tty_, TCSAFLUSH, &saved_);
    forget_terminal();
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int tty_;
  termios saved_{};
  bool changed_;
};

// The key of a line read up to end, or why not: missing when nothing came
// (a read error, or the input ended before any byte).
Result<SecretBytes> key_from_line(LineEnd end, KeyBytes& line, const std::string& noun, const std::string& missing) {
  if (end == LineEnd::too_long) return refused(too_long(noun));
  if (end == LineEnd::read_error || (end == LineEnd::end_of_input && line.bytes.empty())) return refused(missing);
  return accepted(line, noun);
}

Result<SecretBytes> prompt_without_echo(int tty, const std::string& prompt, const std::string& noun) {
  KeyBytes typed;
  LineEnd end;
  {
    EchoOff quiet(tty);
    (void)!write(tty, prompt.data(), prompt.size());
    end = read_line(tty, typed.bytes);
  }
  return key_from_line(end, typed, noun, about(noun, marked("no key given"), marked("no passphrase given")));
}

Result<SecretBytes> key_from_standard_input(const std::string& noun) {
  KeyBytes line;
  LineEnd end = read_line(STDIN_FILENO, line.bytes);
  return key_from_line(end, line, noun,
                       about(noun, marked("no key on standard input"), marked("no passphrase on standard input")));
}

bool same_bytes(const SecretBytes& a, const SecretBytes& b) {
  return a.size() == b.size() && std::equal(a.data(), a.data() + a.size(), b.data());
}

// The descriptor --key-fd names: a whole number of an open descriptor.
Result<int> open_descriptor(const std::string& number) {
  const bool digits = !number.empty() && number.size() <= 9 &&
                      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return refused(filled(tr("--key-fd takes the number of an open file descriptor, not \"%s\""), {number}));
  const int fd = std::stoi(number);
  if (fcntl(fd, F_GETFD) < 0) {
    const int error = errno;
    return Failed(Outcome::failed(Failure::cannot_open_input, error),
                  "--key-fd " + number + ": " + std::strerror(error));
  }
  return fd;
}

bool readable_kind(mode_t mode) { return S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode); }

std::string system_reason(int error) { return std::strerror(error); }

}  // namespace

Result<SecretBytes> read_key_file(const std::string& path, const std::string& noun) {
  struct stat info {};
  // Checked before opening: opening a folder or a device must not be what fails.
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return Failed(Outcome::failed(Failure::cannot_open_input, error),
                  filled(tr("key file %s: %s"), {path, system_reason(error)}));
  }
  if (!readable_kind(info.st_mode)) {
    return Failed(Failure::not_regular_file, filled(tr("key file %s: not a regular file"), {path}));
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    return Failed(Outcome::failed(Failure::cannot_open_input, error),
                  filled(tr("key file %s: %s"), {path, system_reason(error)}));
  }
  KeyBytes read_bytes;
  read_bytes.bytes.resize(longest_key + line_end_room + 1);
  std::size_t got = 0;
  int read_errno = 0;
  while (got < read_bytes.bytes.size()) {
    ssize_t now = read(fd, read_bytes.bytes.data() + got, read_bytes.bytes.size() - got);
    if (now < 0 && errno == EINTR) continue;
    if (now < 0) read_errno = errno;
    if (now <= 0) break;
    got += static_cast<std::size_t>(now);
  }
  close(fd);
  if (read_errno != 0) {
    return Failed(Outcome::failed(Failure::read_error, read_errno),
                  filled(tr("key file %s: read error: %s"), {path, system_reason(read_errno)}));
  }
  read_bytes.bytes.resize(got);
  return accepted(read_bytes, noun);
}

Result<SecretBytes> read_key_line(const std::string& descriptor, const std::string& noun) {
  Result<int> fd = open_descriptor(descriptor);
  if (!fd) return Result<SecretBytes>(fd);
  KeyBytes line;
  LineEnd end = read_line(*fd, line.bytes);
  return key_from_line(end, line, noun,
                       filled(about(noun, marked("no key on file descriptor %s"),
                                    marked("no passphrase on file descriptor %s")),
                              {descriptor}));
}

namespace {

// Asks question on the terminal open at tty, with echo off.
Result<SecretBytes> ask_on_terminal(int tty, const Question& question) {
  Result<SecretBytes> key = prompt_without_echo(tty, question.prompt, question.noun);
  if (!key || question.again.empty()) return key;
  Result<SecretBytes> again = prompt_without_echo(tty, question.again, question.noun);
  if (!again) return again;
  if (!same_bytes(*key, *again)) {
    return refused(about(question.noun, marked("the two keys differ"), marked("the two passphrases differ")));
  }
  return key;
}

Question key_question(bool confirm) { return {"key", tr("Key: "), confirm ? tr("Key again: ") : ""}; }

}  // namespace

Result<SecretBytes> ask_secret(const Question& question) {
  if (!isatty(STDIN_FILENO)) return key_from_standard_input(question.noun);
  return ask_on_terminal(STDIN_FILENO, question);
}

Result<SecretBytes> ask_key(bool confirm) { return ask_secret(key_question(confirm)); }

int open_controlling_terminal() { return open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY); }

Result<SecretBytes> ask_key_on_terminal(int tty, bool confirm) { return ask_on_terminal(tty, key_question(confirm)); }

Result<SecretBytes> PassphraseSource::current(const std::string& name) {
  asked_current_ = true;
  if (sources_.file) return read_key_file(*sources_.file, passphrase_noun);
  if (sources_.descriptor) return read_key_line(*sources_.descriptor, passphrase_noun);
  return ask_secret({passphrase_noun, filled(tr("Passphrase for %s: "), {name}), ""});
}

Result<SecretBytes> PassphraseSource::fresh(const std::string& name) {
  if (sources_.new_file) return read_key_file(*sources_.new_file, passphrase_noun);
  if (sources_.file && !asked_current_) return read_key_file(*sources_.file, passphrase_noun);
  if (sources_.descriptor) return read_key_line(*sources_.descriptor, passphrase_noun);
  return ask_secret({passphrase_noun, filled(tr("New passphrase for %s: "), {name}), tr("New passphrase again: ")});
}

}  // namespace mites::cli
