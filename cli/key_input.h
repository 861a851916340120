// Where `mites` gets its key: a key file, a prompt on the terminal without
// echo, or one line of standard input. Never the command line.
#pragma once

#include <optional>
#include <string>

#include "common/wipe.h"

namespace mites::cli {

// The key file's bytes, one trailing line end removed; none if it cannot be read.
std::optional<SecretBytes> read_key_file(const std::string& path);

// Asks on the terminal with echo off; asked twice when confirm is set, and
// none when the two answers differ. Without a terminal on standard input, one
// line of standard input is the key.
std::optional<SecretBytes> ask_key(bool confirm, std::string& error);

}  // namespace mites::cli
