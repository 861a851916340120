// Hiding file names: a file is renamed to the hexadecimal text of its name
// enciphered as a long number (one byte per character, the first character
// least significant) with a Feistel network under a long-number key.
#pragma once

#include <string>

#include "common/result.h"
#include "longnum/longnumber.h"

namespace mites {

// The Feistel transform of the bytes of x under key: rounds > 0 enciphers,
// rounds < 0 deciphers. An odd length gets one zero byte on top first. x's
// cached counts are left stale (marked uncounted). False when x has fewer
// than two bytes or the key none.
bool lnfeistel(longnumber& x, longnumber& key, int count, int rounds);
bool lnencipher(longnumber& x, longnumber& key);
bool lndecipher(longnumber& x, longnumber& key);

// Hiding and unhiding return the new path, or why not; every refusal renames
// nothing. The failures (describe words them for the tool and the window):
//   empty_key             the key has no bytes
//   not_a_hideable_name   empty, "." or "..", or a control character: unhiding would refuse it
//   wide_characters       a character above U+00FF or malformed UTF-8: not one byte each
//   trailing_dot          it ends in a dot, which unhiding would not give back
//   cannot_hide           its hidden name would not decipher back to it under this key
//   hidden_name_too_long  longer than the folder's file system takes (the detail gives both lengths)
//   not_hidden_name       not entirely hexadecimal, or too short to be a hidden name
//   wrong_name_key        it deciphers to something this system never hides
//   output_exists         a file of the new name exists already, also when it appeared meanwhile
//                         (the detail names it)
//   rename_failed         the system refused the rename; the outcome's error holds errno
//   other, out_of_memory  a conversion failed (no memory); other has shown its message

// The path the file at path would have once hidden under key, in the same
// folder, checked as hide_name checks it: deciphering the hidden name under
// key gives back exactly this name, and the folder takes a name that long.
// The hidden name cannot tell "name" from "name.", and unhiding gives back
// the first: a name ending in a dot is refused. Touches no file.
Result<std::string> hidden_path(const std::string& path, longnumber& key);

// The path a file hidden under key would get back: the deciphered text
// without the dot hiding appends to a name without an extension (one
// trailing dot goes). Refuses a name that is not entirely hexadecimal (a
// hidden name has no dot) and one that deciphers to something hiding never
// produces: no dot after the first character (hiding always leaves one), a
// zero byte, or a name hidden_path would refuse for what it holds (empty, "."
// or "..", a "/", a control character, malformed UTF-8). Touches no file.
Result<std::string> restored_path(const std::string& path, longnumber& key);

// Renames the file at path to hidden_path, never replacing a file. Shows
// nothing (only a failed allocation has its message shown, as other).
Result<std::string> hide_name(const std::string& path, longnumber& key);

// Renames the file at path to restored_path, never replacing a file. Shows
// nothing, as hide_name.
Result<std::string> unhide_name(const std::string& path, longnumber& key);

// hide_name with its refusals shown through the messages; newpath (optional)
// receives the hidden path once it is known. False when nothing was renamed.
bool encname(const std::string& path, longnumber& key, std::string* newpath = nullptr);

// unhide_name with the restored name shown (before the rename) and its
// refusals shown through the messages; newpath (optional) receives the
// restored path once it is known. False when nothing was renamed.
bool decname(const std::string& path, longnumber& key, std::string* newpath = nullptr);

}  // namespace mites
