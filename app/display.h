// Whether a window can be opened at all, checked before the toolkit starts so
// that a missing display gets a clear word instead of the toolkit's error.
#pragma once

#include <string>

namespace mites {

// Empty when a display is there; otherwise what is missing, in a sentence.
std::string missing_display_reason();

}  // namespace mites
