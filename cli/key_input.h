// Where `mites` gets its key, and the passphrase of a private key file: a
// key file, an open file descriptor, a prompt on the terminal without echo,
// or one line of standard input. Never the command line.
//
// Every source is read with a bound, and every key is checked before any file
// is touched: it is not empty, holds no zero byte and is at most
// longest_key bytes long (common/key_quality.h: the window's key buffer holds
// no more, so every file the tool enciphers can be deciphered in the window).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "common/key_quality.h"
#include "common/result.h"
#include "common/wipe.h"

namespace mites::cli {

// Each source gives the key or why not, worded in the result's detail: the
// refusals are key_refused ("the passphrase is empty", "the two keys
// differ"), a file or descriptor that cannot be read fails as the system
// says (cannot_open_input, not_regular_file, read_error).
//
// The key file's bytes, one trailing line end removed. The file may be a
// regular file, a FIFO or a character device such as /dev/stdin; at most
// longest_key bytes and a line end are read. A failure when it cannot be
// read or the key is refused. noun names the secret in the refusals.
Result<SecretBytes> read_key_file(const std::string& path, const std::string& noun = "key");

// One line of the open file descriptor whose number --key-fd gave, read
// byte by byte so that the next line stays for the next question, and never
// more than a key and its line end. A failure when descriptor is no open
// descriptor, nothing comes, or the line is refused.
Result<SecretBytes> read_key_line(const std::string& descriptor, const std::string& noun);

// What to ask for on the terminal: again, when not empty, asks a second
// time for the same answer.
struct Question {
  std::string noun;
  std::string prompt;
  std::string again;
};

// Asks on the terminal with echo off, twice when question.again is set, and
// none when the two answers differ. The terminal's settings come back on
// every way out, a signal included. Without a terminal on standard input, one
// line of standard input is the answer. A failure when there is none or it
// is refused.
Result<SecretBytes> ask_secret(const Question& question);

// ask_secret for a key: "Key: " and, with confirm, "Key again: ".
Result<SecretBytes> ask_key(bool confirm);

// The controlling terminal (/dev/tty) opened for asking, or -1 when the
// process has none: for a key asked while standard input carries data.
int open_controlling_terminal();

// ask_key on the terminal open at tty, whatever standard input is.
Result<SecretBytes> ask_key_on_terminal(int tty, bool confirm);

inline constexpr char passphrase_noun[] = "passphrase";

// Where a command's passphrases come from, as given on the command line.
struct PassphraseSources {
  std::optional<std::string> file;        // --key-file: the one passphrase a command asks for
  std::optional<std::string> new_file;    // --new-key-file: the new passphrase of key passwd
  std::optional<std::string> descriptor;  // --key-fd: a line for each question, in order
};

// The passphrases of one private key file, asked for in the order the
// command needs them: from the files given, from the descriptor one line
// each, else on the terminal (a new one typed twice) or, without a terminal,
// one line of standard input each. --key-file answers the first question
// only; a new passphrase after the current one comes from --new-key-file,
// the descriptor or the terminal.
class PassphraseSource {
 public:
  explicit PassphraseSource(PassphraseSources sources) : sources_(std::move(sources)) {}

  // The passphrase the file at name has now ("Passphrase for NAME: ").
  Result<SecretBytes> current(const std::string& name);
  // A new passphrase for it ("New passphrase for NAME: ", then "New passphrase again: ").
  Result<SecretBytes> fresh(const std::string& name);

 private:
  PassphraseSources sources_;
  bool asked_current_ = false;
};

}  // namespace mites::cli
