// Signature text files: "rsg: " and a value in decimal, nothing else.
#pragma once

#include <string>

#include "longnum/longnumber.h"

namespace mites {

// Writes "rsg: " followed by the decimal text of value into path, replacing
// an existing file only once the new text is complete. False, after a
// message, when nothing was written.
bool savesig(const std::string& path, const longnumber& value);

}  // namespace mites
