// The double-limb type of the limb layer's products and divisions.
// Internal to the limb layer.
#pragma once

#include "longnum/kernel.h"

namespace mites::kernel {

__extension__ typedef unsigned __int128 wide;

inline limb low(wide v) { return static_cast<limb>(v); }
inline limb high(wide v) { return static_cast<limb>(v >> 64); }

}  // namespace mites::kernel
