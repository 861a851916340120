// Work blocks of the mixers: on the stack up to a fixed size (the cipher and
// the hash never need more than a few hundred bytes), on the heap above it.
// Wiped before the memory is released, since work blocks carry key material.
#pragma once

#include <cstddef>
#include <memory>

#include "common/wipe.h"
#include "mix/bytes.h"

namespace mites::detail {

template <std::size_t StackBytes>
class ScratchBlock {
 public:
  explicit ScratchBlock(std::size_t size) : size_(size) {
    if (size > StackBytes) {
      heap_ = std::make_unique_for_overwrite<byte[]>(size);
      data_ = heap_.get();
    }
  }
  ~ScratchBlock() { secure_wipe(data_, size_); }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  byte* data() { return data_; }

 private:
  alignas(64) byte local_[StackBytes];
  std::unique_ptr<byte[]> heap_;
  byte* data_ = local_;
  std::size_t size_;
};

}  // namespace mites::detail
