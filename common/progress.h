// Progress of long file work. The callback receives the bytes done so far and
// the total; it returns false to cancel the work.
#pragma once

#include <cstdint>
#include <functional>

namespace mites {

using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

}  // namespace mites
