// Enciphering and deciphering under a long-number key, with the source file
// removed once the target is complete and on disk.
#pragma once

#include <string>

#include "longnum/longnumber.h"

namespace mites {

// Enciphers path into path + "_c3" (4 rounds, 2 mix iterations, half block
// 65, chained) under the key's significant bytes, then removes path.
bool encfiledel(const std::string& path, longnumber& key);

// Appends "_c3" to path (the caller's string then names the enciphered file),
// deciphers it into the plain name and removes the enciphered file.
bool decfiledel(std::string& path, longnumber& key);

}  // namespace mites
