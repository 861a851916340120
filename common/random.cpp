/*
 * Fills buffers from getrandom, falling back to /dev/urandom for whatever it did not deliver, and
 * seeds rand from those bytes once per process.
 */
#include "common/random.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace mites {

bool os_random_bytes(std::uint8_t* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t got = getrandom(buffer + filled, size - filled, 0);
    if (got < 0) {
      // An interrupted call is retried; any other error leaves the rest to /dev/urandom.
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled == size) return true;
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  urandom.read(reinterpret_cast<char*>(buffer + filled), static_cast<std::streamsize>(size - filled));
  return static_cast<bool>(urandom);
}

void seed_c_random_once() {
  // The static's initializer runs once even with concurrent callers, so srand is called only once.
  static const bool seeded = [] {
    unsigned seed = 0;
    if (!os_random_bytes(reinterpret_cast<std::uint8_t*>(&seed), sizeof seed)) {
      // Without random bytes the steady clock's count seeds rand instead.
      seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::srand(seed);
    return true;
  }();
  (void)seeded;
}

}  // namespace mites
