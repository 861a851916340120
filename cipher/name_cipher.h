// Hiding file names: a file is renamed to the hexadecimal text of its name
// enciphered as a long number (one byte per character, the first character
// least significant) with a Feistel network under a long-number key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "longnum/longnumber.h"

namespace mites {

// The Feistel transform of the bytes of x under key: rounds > 0 enciphers,
// rounds < 0 deciphers. An odd length gets one zero byte on top first. x's
// cached counts are left stale (marked uncounted). False when x has fewer
// than two bytes or the key none.
bool lnfeistel(longnumber& x, longnumber& key, int count, int rounds);
bool lnencipher(longnumber& x, longnumber& key);
bool lndecipher(longnumber& x, longnumber& key);

// Why hiding or unhiding a name refused or failed. Every refusal renames nothing.
enum class NameFailure : std::uint8_t {
  none,
  empty_key,             // the key has no bytes
  not_a_name,            // empty, "." or "..", or a control character: unhiding would refuse it
  wide_characters,       // a character above U+00FF or malformed UTF-8: not one byte each
  trailing_dot,          // it ends in a dot, which unhiding would not give back
  cannot_hide,           // its hidden name would not decipher back to it under this key
  hidden_name_too_long,  // its hidden name is longer than the folder's file system takes
  not_hidden_name,       // not entirely hexadecimal, or too short to be a hidden name
  wrong_key,             // it deciphers to something this system never hides
  exists,                // a file of the new name exists already (also when it appeared meanwhile)
  rename_failed,         // the system refused the rename; error holds errno
  other,                 // a conversion failed (out of memory); shown through the messages
};

struct NameOutcome {
  NameFailure failure = NameFailure::none;
  int error = 0;             // errno for rename_failed, else 0
  std::string newpath;       // the new path once it is known (also for exists, rename_failed and
                             // hidden_name_too_long), else empty
  std::size_t name_max = 0;  // the longest name the folder takes, for hidden_name_too_long, else 0

  bool ok() const { return failure == NameFailure::none; }
};

// Renames the file at path to its hidden name in the same folder, after
// checking that deciphering the hidden name under key gives back exactly this
// name and that the folder takes a name that long. The hidden name cannot
// tell "name" from "name.", and unhiding gives back the first: a name ending
// in a dot is refused. Never replaces a file. Shows nothing (only a failed
// allocation has its message shown, as other).
NameOutcome hide_name(const std::string& path, longnumber& key);

// Renames a file hidden under key back to its name: the deciphered text
// without the dot hiding appends to a name without an extension (one
// trailing dot goes). Refuses a name that is not entirely hexadecimal (a
// hidden name has no dot) and one that deciphers to something hiding never
// produces: no dot after the first character (hiding always leaves one), a
// zero byte, or a name hide_name would refuse for what it holds (empty, "."
// or "..", a "/", a control character, malformed UTF-8). Never replaces a
// file. Shows nothing, as hide_name.
NameOutcome unhide_name(const std::string& path, longnumber& key);

// hide_name with its refusals shown through the messages; newpath (optional)
// receives the hidden path once it is known. False when nothing was renamed.
bool encname(const std::string& path, longnumber& key, std::string* newpath = nullptr);

// unhide_name with the restored name shown (before the rename) and its
// refusals shown through the messages; newpath (optional) receives the
// restored path once it is known. False when nothing was renamed.
bool decname(const std::string& path, longnumber& key, std::string* newpath = nullptr);

}  // namespace mites
