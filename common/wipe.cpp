/*
 * Zeroes memory with explicit_bzero, skipping null or empty ranges.
 */
#include "common/wipe.h"

#include <cstring>

namespace mites {

void secure_wipe(void* data, std::size_t size) {
  if (data == nullptr || size == 0) return;
  explicit_bzero(data, size);
}

}  // namespace mites
