// Where `mites` gets its key: a key file, a prompt on the terminal without
// echo, or one line of standard input. Never the command line.
//
// Every source is read with a bound, and every key is checked before any file
// is touched: it is not empty, holds no zero byte and is at most
// max_key_length bytes long (the window's key buffer holds no more, so every
// file the tool enciphers can be deciphered in the window).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/wipe.h"

namespace mites::cli {

inline constexpr std::size_t max_key_length = 199;

// The key file's bytes, one trailing line end removed. The file may be a
// regular file, a FIFO or a character device such as /dev/stdin; at most
// max_key_length bytes and a line end are read. None, with error set to one
// line saying why, when it cannot be read or the key is refused.
std::optional<SecretBytes> read_key_file(const std::string& path, std::string& error);

// Asks on the terminal with echo off; asked twice when confirm is set, and
// none when the two answers differ. The terminal's settings come back on
// every way out, a signal included. Without a terminal on standard input, one
// line of standard input is the key. None, with error set, when there is no
// key or it is refused.
std::optional<SecretBytes> ask_key(bool confirm, std::string& error);

}  // namespace mites::cli
