/*
 * Keeps key material out of dumps: one call disables dumping and core files, the other pins and
 * hides the pages around a key buffer.
 */
#include "common/secrets.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

namespace mites {

bool keep_process_secret() {
  // Both calls are always attempted; if the first is refused, the second still runs.
  const bool undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  const rlimit no_core{0, 0};
  const bool no_core_file = setrlimit(RLIMIT_CORE, &no_core) == 0;
  return undumpable && no_core_file;
}

void lock_secret_memory(const void* data, std::size_t size) {
  if (data == nullptr || size == 0) return;
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const auto page_size = static_cast<std::uintptr_t>(page);
  // Widen the range to whole pages: with 4096-byte pages, address 0x1010 and size 0x20 give 0x1000
  // to 0x2000.
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page_size - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + page_size - 1) & ~(page_size - 1);
  void* first = reinterpret_cast<void*>(begin);
  // Either may be refused; the key is still wiped when done.
  mlock(first, end - begin);
  madvise(first, end - begin, MADV_DONTDUMP);
}

}  // namespace mites
