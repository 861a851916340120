// Keeping key material out of core dumps and swap.
//
// A process that holds a key (a typed key, a passphrase, a private key set)
// calls keep_process_secret() before it reads the key: from then on no core
// dump is written and no other process of the same user may read its memory
// (through /proc or a debugger). The long-lived key buffers are locked in
// memory as well, so that they are not written to swap.
#pragma once

#include <cstddef>

namespace mites {

// Makes the process not dumpable (PR_SET_DUMPABLE 0) and sets its core-file
// limit to zero, soft and hard, so that not even a child it starts can raise
// it again. There is no way back: the process keeps its key until it ends.
// True when both took; false when the system refused one (the caller goes
// on: it has no better choice, and the key is still wiped when done).
bool keep_process_secret();

// Best effort: locks the memory pages that hold [data, data + size) (mlock)
// and marks them not to be dumped (MADV_DONTDUMP). Silent when the system
// refuses (the RLIMIT_MEMLOCK limit of an ordinary user, say). The pages stay
// locked until the process ends, so it is meant for the few buffers that hold
// a key for the whole run, not for every short-lived one.
void lock_secret_memory(const void* data, std::size_t size);

}  // namespace mites
