#include "cli/key_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace mites::cli {

namespace {

// Removes one trailing "\n" or "\r\n".
void drop_line_end(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
}

SecretBytes to_secret(std::vector<std::uint8_t>& bytes) {
  SecretBytes secret(bytes.data(), bytes.size());
  secure_wipe(bytes.data(), bytes.size());
  return secret;
}

// Reads one line from fd, byte by byte so nothing past the line is consumed.
std::optional<std::vector<std::uint8_t>> read_line(int fd) {
  std::vector<std::uint8_t> line;
  char c = 0;
  bool any = false;
  while (true) {
    ssize_t got = read(fd, &c, 1);
    if (got <= 0) break;
    any = true;
    if (c == '\n') return line;
    line.push_back(static_cast<std::uint8_t>(c));
  }
  if (!any) return std::nullopt;
  return line;
}

// Prompts on the terminal with echo off and restores the terminal afterwards.
std::optional<SecretBytes> prompt_without_echo(int tty, const char* prompt) {
  termios saved{};
  bool have_terminal = tcgetattr(tty, &saved) == 0;
  if (have_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  (void)!write(tty, prompt, std::char_traits<char>::length(prompt));
  std::optional<std::vector<std::uint8_t>> line = read_line(tty);
  if (have_terminal) tcsetattr(tty, TCSAFLUSH, &saved);
  if (!line) return std::nullopt;
  drop_line_end(*line);
  return to_secret(*line);
}

}  // namespace

std::optional<SecretBytes> read_key_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  drop_line_end(bytes);
  return to_secret(bytes);
}

std::optional<SecretBytes> ask_key(bool confirm, std::string& error) {
  if (!isatty(STDIN_FILENO)) {
    std::optional<std::vector<std::uint8_t>> line = read_line(STDIN_FILENO);
    if (!line) {
      error = "no key on standard input";
      return std::nullopt;
    }
    drop_line_end(*line);
    return to_secret(*line);
  }
  std::optional<SecretBytes> key = prompt_without_echo(STDIN_FILENO, "Key: ");
  if (!key) {
    error = "no key given";
    return std::nullopt;
  }
  if (confirm) {
    std::optional<SecretBytes> again = prompt_without_echo(STDIN_FILENO, "Key again: ");
    if (!again || again->size() != key->size() ||
        !std::equal(key->data(), key->data() + key->size(), again->data())) {
      error = "the two keys differ";
      return std::nullopt;
    }
  }
  return key;
}

}  // namespace mites::cli
