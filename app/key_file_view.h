// Key files given to the window: it shows what one holds, as `mites key show`
// prints it, and asks for no passphrase.
#pragma once

#include <string>

namespace mites {

// While it lives, the core's one-time warning about weak random numbers stays
// pending: reading a key set tests its numbers with random values, and no
// secret comes from them, so the warning is kept for a use where one does.
class KeyReadingQuiet {
 public:
  KeyReadingQuiet();
  ~KeyReadingQuiet();
  KeyReadingQuiet(const KeyReadingQuiet&) = delete;
  KeyReadingQuiet& operator=(const KeyReadingQuiet&) = delete;

 private:
  bool warning_pending_;
};

// Whether path names a key file: a public one (".r_exp") or a private one (".r_key").
bool is_key_file_name(const std::string& path);

// The lines a key file's box shows: id, name, bits, what it holds (public or
// private key set), for a private one whether a passphrase protects it, and
// the fingerprint. Empty, with error set, when the file cannot be read as a
// key file (as the tool refuses it).
std::string key_file_lines(const std::string& path, std::string& error);

// A "Message:" box with the key file's lines, or an error box naming the file
// and saying why it cannot be shown.
void show_key_file(const std::string& path);

}  // namespace mites
