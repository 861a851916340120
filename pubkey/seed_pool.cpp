#include "pubkey/seed_pool.h"

#include <algorithm>

#include "common/news.h"
#include "common/random.h"
#include "common/settings.h"
#include "common/translate.h"
#include "longnum/numtheory.h"

namespace mites {

longnumber defaultseed(8);
std::array<keyset, 2> default_keysets;

namespace {

// Set when defaultseed changes through setdefaultseed(); cleared once the
// pool holds the operating system's bytes.
bool pool_wants_os_bytes = true;

// A fixed seed alone would give every run the same file keys: XOR the whole
// pool with random bytes from the operating system. A pool that was never set
// is first widened to the seed text's length, so that it holds as many
// unpredictable bytes as a set one.
bool mix_os_bytes_into_pool() {
  const auto seed_length = static_cast<std::uint32_t>(sizeof(settings::default_seed_text) - 1);
  if (defaultseed.size < seed_length && !defaultseed.resize(seed_length, false)) return false;
  SecretBytes fresh(defaultseed.size);
  if (!os_random_bytes(fresh.data(), fresh.size())) return false;
  for (std::uint32_t i = 0; i < defaultseed.size; ++i) defaultseed.buf[i] ^= fresh[i];
  defaultseed.countlen(true);
  return true;
}

}  // namespace

bool setdefaultseed() {
  pool_wants_os_bytes = true;
  return defaultseed.fromstring(tr(settings::default_seed_text));
}

std::optional<SecretBytes> drawfilekey(std::int32_t blosiz) {
  if (blosiz < 1) return std::nullopt;
  if (pool_wants_os_bytes) {
    if (!mix_os_bytes_into_pool()) {
      shownews(tr("no random numbers from the operating system"));
      return std::nullopt;
    }
    pool_wants_os_bytes = false;
  }
  SecretBytes filekey(static_cast<std::size_t>(blosiz));
  stirrand(defaultseed, 1, 0);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(blosiz); ++i) {
    filekey[i] = defaultseed.buf[i % defaultseed.size];
    if (i == defaultseed.size) stirrand(defaultseed, 1, 0);
  }
  return filekey;
}

}  // namespace mites
