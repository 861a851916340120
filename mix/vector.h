// The Feistel transform on many independent blocks at once, side by side in
// the slots of vector registers: one slot a block, every mixer step done for
// all slots by one vector instruction, the data-dependent reads and writes
// inside a block done by gathers and scatters. All blocks of a call share the
// key, so only the data differ between slots. They give the same bytes as dofeistel.
//
// The widest vector registers the processor offers are chosen at run time:
// AVX-512 (groups of 64 or 32, and 16 blocks), AVX2 (32 or 16, and 8), or
// none (the caller runs dofeistel); the wider groups for short work blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mix/bytes.h"

namespace mites {

enum class VectorSet { scalar, avx2, avx512 };

// The widest vector units this processor offers.
VectorSet vector_available();

// Caps the vector units feistel_vector uses, for the tests and benchmarks that compare
// the forms; scalar turns them off. A cap above what the processor offers
// leaves what it offers. Returns the previous cap. Applies to every thread.
VectorSet limit_vector(VectorSet cap);

// The vector units feistel_vector uses now: the smaller of the cap and vector_available().
VectorSet vector_in_use();

// The fewest blocks the given units transform at once (1 for scalar): their
// narrowest group. Wider groups run several narrow ones as one.
std::size_t vector_width(VectorSet set);

// dofeistel on the leading blocks of `blocks` independent blocks of size bytes
// stored back to back (arguments as dofeistel_blocks), in whole groups of
// vector_width(vector_in_use()) blocks. Returns how many leading blocks it
// transformed; the caller transforms the others with dofeistel. Returns 0,
// touching nothing, when no vector units are in use or the arguments are ones the
// vector units leave to dofeistel: a size below 2 or odd, a negative key length, no
// rounds, fewer than one mix iteration, a work block above 4096 bytes, or a
// missing key. in and out are the same array or do not overlap.
std::size_t feistel_vector(std::int32_t size, std::int32_t klen, const byte* in, byte* out,
                          std::size_t blocks, const byte* kraw, int rounds, std::int32_t count,
                          std::int32_t slen, const byte* skey);

}  // namespace mites
