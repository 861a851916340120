// The commands of `mites`. Each returns the process's exit status:
// 0 success, 1 an operation failed, 2 a usage error.
#pragma once

#include <optional>

#include "cli/command.h"
#include "cli/options.h"
#include "common/wipe.h"
#include "longnum/longnumber.h"

namespace mites::cli {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

// A key as a long number (its bytes, the first least significant), wiped when it goes.
struct KeyNumber {
  explicit KeyNumber(const SecretBytes& key);
  ~KeyNumber();
  KeyNumber(const KeyNumber&) = delete;
  KeyNumber& operator=(const KeyNumber&) = delete;
  longnumber number{8};
};

// The key from --key-file, --key-fd (but for encipher --sign, whose --key-fd
// is the signing key's passphrase), the terminal open at terminal (when
// standard input carries the data), or the terminal or standard input; none
// after saying why.
// With confirm the key protects new output (enciphering, hiding): a key built
// into the program is refused, and a weak one is taken with a warning.
std::optional<SecretBytes> obtain_key(const Options& options, bool confirm, int terminal = -1);

Command run_encipher, run_decipher, run_hash, run_check, run_hide, run_unhide;

}  // namespace mites::cli
