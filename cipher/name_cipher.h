// Hiding file names: a file is renamed to the hexadecimal text of its name
// enciphered as a long number (one byte per character, the first character
// least significant) with a Feistel network under a long-number key.
#pragma once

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

// Renames the file at path to its enciphered name in the same folder; newpath
// (optional) receives the new path. Refuses, renaming nothing, a name with a
// character above 255, a zero key and a new name that exists already.
bool encname(const std::string& path, longnumber& key, std::string* newpath = nullptr);

// Renames a file hidden by encname back to its name, which is shown. Refuses
// a name that is not hexadecimal, a restored name that could not be a file
// name (a wrong key gives one) and a name that exists already.
bool decname(const std::string& path, longnumber& key, std::string* newpath = nullptr);

}  // namespace mites
