/*
 * Writes the key text into one fixed buffer and reads it back up to its first zero byte.
 */
#include "app/keybuf.h"

#include <algorithm>
#include <cstring>

namespace mites {

constinit std::array<char, keybuf_size> keybuf{};

bool store_key(std::string_view key) {
  // An equal size leaves no byte for the terminator.
  if (key.size() >= keybuf.size()) return false;
  std::copy(key.begin(), key.end(), keybuf.begin());
  keybuf[key.size()] = '\0';
  return true;
}

std::string_view stored_key() { return {keybuf.data(), ::strnlen(keybuf.data(), keybuf.size())}; }

}  // namespace mites
