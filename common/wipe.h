// Wiping key material before its memory is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mites {

// Overwrites size bytes with zeros in a way the compiler cannot drop.
void secure_wipe(void* data, std::size_t size);

// An allocator for containers of key material: every block is wiped before
// Upstream releases it, so neither a container's end nor the old block it
// grows out of leaves its values behind in freed memory.
template <class T, template <class> class Upstream = std::allocator>
struct WipingAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = WipingAllocator<U, Upstream>;
  };

  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U, Upstream>&) noexcept {}

  T* allocate(std::size_t n) { return Upstream<T>{}.allocate(n); }
  void deallocate(T* block, std::size_t n) noexcept {
    secure_wipe(block, n * sizeof(T));
    Upstream<T>{}.deallocate(block, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U, Upstream>&) const noexcept {
    return true;
  }
};

// A byte buffer for key material: wiped when it is destroyed.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  SecretBytes(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  SecretBytes(SecretBytes&& other) noexcept = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    wipe();
    bytes_ = std::move(other.bytes_);
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { wipe(); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  void wipe() { secure_wipe(bytes_.data(), bytes_.size()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace mites
