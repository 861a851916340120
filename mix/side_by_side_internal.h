// Two passes run step by step in one loop. Holds only a class template, so
// each vector unit instantiates it under its own target options with its own
// (unit-local) passes, and nothing compiled for one instruction set is shared
// with another. Internal to the mix folder.
#pragma once

#include <cstdint>
#include <type_traits>

namespace mites::detail {

// A pass of mixer A beside the same pass of mixer B, step by step: the two
// lanes' chains of dependent loads are independent, so they overlap.
template <class PassA, class PassB>
struct SideBySide {
  PassA a;
  PassB b;
  template <bool even>
  void step(std::uint32_t j, std::uint32_t next) {
    a.step(j);
    b.template step<even>(j, next);
  }
  template <bool even>
  void step(std::uint32_t k) {
    a.step(k);
    b.template step<even>(k);
  }
  // The same, for passes that take the loop's index policy with every step.
  template <bool even, class Ix>
    requires(!std::is_integral_v<Ix>)
  void step(const Ix& ix, std::uint32_t j, std::uint32_t next) {
    a.step(ix, j);
    b.template step<even>(ix, j, next);
  }
  template <bool even, class Ix>
    requires(!std::is_integral_v<Ix>)
  void step(const Ix& ix, std::uint32_t k) {
    a.step(ix, k);
    b.template step<even>(ix, k);
  }
};

}  // namespace mites::detail
