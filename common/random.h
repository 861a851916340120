// Random bytes from the operating system's generator, for everything that
// must be unpredictable (filler bytes, seeds).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mites {

// Fills buffer with size random bytes. Returns false only when the operating
// system cannot deliver them.
bool os_random_bytes(std::uint8_t* buffer, std::size_t size);

// Seeds the C library's rand() from the operating system, once per run; later
// calls do nothing. Every user of rand() calls it before its first draw.
void seed_c_random_once();

}  // namespace mites
