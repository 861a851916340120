// The application-wide key buffer: a NUL-terminated UTF-8 key text that the
// key dialog writes and the file commands read.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/key_quality.h"

namespace mites {

inline constexpr std::size_t keybuf_size = longest_key + 1;  // the longest key and its terminator

// Holds only zero bytes (no key) until the first Ok of the key dialog: the
// build's initial key is known to every copy of the program, so nothing is
// ever enciphered under it for a user who never typed a key.
extern std::array<char, keybuf_size> keybuf;

// Stores key and its terminating zero at the start of keybuf; the bytes behind
// the terminator keep what they held. A key of keybuf_size bytes or more does
// not fit with its terminator: keybuf is left as it was and the result is false.
bool store_key(std::string_view key);

// The key's bytes: everything before the first zero byte.
std::string_view stored_key();

}  // namespace mites
