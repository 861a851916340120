#include "mix/mixers.h"

#include <cstring>

#include "mix/mixer_bodies.h"
#include "mix/mixer_passes.h"
#include "mix/scratch.h"

namespace mites {

namespace detail {

namespace {

constexpr std::size_t kStackBlock = 1024;

std::uint32_t length_of(std::int32_t n) { return static_cast<std::uint32_t>(n); }

template <class Ix>
void mixa_copy(Ix ix, std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  ScratchBlock<2 * kStackBlock> blocks(2 * static_cast<std::size_t>(n));
  byte* w = blocks.data();
  byte* spare = w + n;
  std::memcpy(w, in, n);
  for (std::int32_t i = 0; i < count; ++i) mixa_iteration(ix, n, w, spare);
  std::memcpy(out, w, n);
}

template <class Ix>
void mixb_copy(Ix ix, std::uint32_t n, const byte* in, byte* out, std::int32_t count) {
  ScratchBlock<kStackBlock> work(n);
  std::memcpy(work.data(), in, n);
  for (std::int32_t i = 0; i < count; ++i) mixb_iteration(ix, n, work.data());
  std::memcpy(out, work.data(), n);
}

}  // namespace

bool bytmixa_body(Body body, std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  if (n < 2) return false;
  const std::uint32_t length = length_of(n);
  if (body == Body::power_of_two) {
    mixa_copy(PowerOfTwoIndex{length}, length, in, out, count);
  } else {
    mixa_copy(index_for(length), length, in, out, count);
  }
  return true;
}

bool bytmixb_body(Body body, std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  if (n < 2) return false;
  const std::uint32_t length = length_of(n);
  if (body == Body::power_of_two) {
    mixb_copy(PowerOfTwoIndex{length}, length, in, out, count);
  } else {
    mixb_copy(index_for(length), length, in, out, count);
  }
  return true;
}

}  // namespace detail

namespace {

detail::Body body_for(std::int32_t n) {
  return ispowof2(n) ? detail::Body::power_of_two : detail::Body::general;
}

// Mix ina followed by inb and copy la bytes from offset lb / 2 into out.
template <typename Mixer>
bool concat_mix(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
                std::int32_t count, Mixer mixer) {
  const auto total = static_cast<std::size_t>(la) + static_cast<std::size_t>(lb);
  detail::ScratchBlock<1024> w(total);
  std::memcpy(w.data(), ina, static_cast<std::size_t>(la));
  if (lb > 0) std::memcpy(w.data() + la, inb, static_cast<std::size_t>(lb));
  const bool mixed = mixer(la + lb, w.data(), w.data(), count);
  std::memcpy(out, w.data() + lb / 2, static_cast<std::size_t>(la));
  return mixed;
}

}  // namespace

bool bytchain(std::int32_t n, byte* w, int a, int b) {
  if (n < 2) return false;
  detail::run_chain(static_cast<std::uint32_t>(n),
                    detail::ChainPass(w, static_cast<byte>(a), static_cast<byte>(b)));
  return true;
}

bool bytmixa(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  return detail::bytmixa_body(body_for(n), n, in, out, count);
}

bool bytmixb(std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  return detail::bytmixb_body(body_for(n), n, in, out, count);
}

bool catmixa(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count) {
  if (la < 2) return true;
  if (lb < 0) return false;
  return concat_mix(la, ina, out, lb, inb, count, bytmixa);
}

bool catmixb(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count) {
  if (la < 2 || lb < 0) return false;
  concat_mix(la, ina, out, lb, inb, count, bytmixb);
  return true;
}

}  // namespace mites
