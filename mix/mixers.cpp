/*
 * Entry points that mix a byte block of length n with mixer A or B, run a chain over it, or mix
 * two concatenated inputs. The public functions pick a body by whether n is a power of two. The
 * body functions size a scratch work block for the lanes their mixer needs: two for A, one for B.
 * with_body hands the chosen index policy and lane to the block routines, which fill the lanes
 * from in, run count iterations and read the result into out. Lengths below 2 are refused before
 * any scratch is taken.
 */
#include "mix/mixers.h"

#include <cstring>

#include "mix/mixer_bodies.h"
#include "mix/mixer_iterations.h"
#include "mix/scratch.h"

namespace mites {

namespace detail {

namespace {

// Two lanes of 256 pairs with their mirrors, or of 2048 single bytes.
constexpr std::size_t kStackLanes = 2 * 1024;

template <class Ix, class Layout>
void mixa_block(Ix ix, std::uint32_t n, Layout w, const byte* in, byte* out, std::int32_t count) {
  // Mixer A's second lane starts one layout stride past the first, inside the two-lane work block,
  // and its iterations use it as spare room.
  Layout spare{w.w + layout_stride<Layout>(n)};
  fill_block(ix, n, w, in);
  // A count of zero or below runs no iteration, so out receives the block exactly as fill_block
  // and read_block leave it.
  for (std::int32_t i = 0; i < count; ++i) mixa_iteration(ix, n, w, spare);
  read_block(n, w, out);
}

template <class Ix, class Layout>
void mixb_block(Ix ix, std::uint32_t n, Layout w, const byte* in, byte* out, std::int32_t count) {
  fill_block(ix, n, w, in);
  for (std::int32_t i = 0; i < count; ++i) mixb_iteration(ix, n, w);
  read_block(n, w, out);
}

// Runs mix(ix, lane) on a work block of `lanes` lanes of the chosen body.
template <class Mix>
void with_body(Body body, std::uint32_t n, std::size_t lanes, Mix mix) {
  if (body == Body::power_of_two) {
    // A power-of-two body takes n bytes a lane; the general body takes general_layout_bytes(n) a
    // lane.
    ScratchBlock<kStackLanes> work(lanes * n);
    with_power_of_two_layout(n, work.data(), mix);
  } else {
    ScratchBlock<kStackLanes> work(lanes * general_layout_bytes(n));
    with_general_layout(n, work.data(), mix);
  }
}

// Runs run(ix, length, lane) on `lanes` lanes of the chosen body; false
// (out untouched) for n below 2.
template <class Lanes>
bool mix_body(Body body, std::int32_t n, std::size_t lanes, Lanes run) {
  if (n < 2) return false;
  const auto length = static_cast<std::uint32_t>(n);
  with_body(body, length, lanes, [&](auto ix, auto lane) { run(ix, length, lane); });
  return true;
}

}  // namespace

bool bytmixa_body(Body body, std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  return mix_body(body, n, 2, [&](auto ix, std::uint32_t length, auto lane) {
    mixa_block(ix, length, lane, in, out, count);
  });
}

bool bytmixb_body(Body body, std::int32_t n, const byte* in, byte* out, std::int32_t count) {
  return mix_body(body, n, 1, [&](auto ix, std::uint32_t length, auto lane) {
    mixb_block(ix, length, lane, in, out, count);
  });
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
  // With lb zero only ina is mixed, and the copy below starts at offset 0.
  if (lb > 0) std::memcpy(w.data() + la, inb, static_cast<std::size_t>(lb));
  const bool mixed = mixer(la + lb, w.data(), w.data(), count);
  // Example: la = 4, lb = 6 mixes 10 bytes in place (ina, then inb) and copies bytes 3 to 6 into
  // out.
  std::memcpy(out, w.data() + lb / 2, static_cast<std::size_t>(la));
  return mixed;
}

}  // namespace

bool bytchain(std::int32_t n, byte* w, int a, int b) {
  if (n < 2) return false;
  // the chain takes no reductions: any index policy does
  const detail::PowerOfTwoIndex ix{2};
  // a and b are cut to their low byte by the casts.
  detail::run_chain(ix, static_cast<std::uint32_t>(n),
                    detail::ChainPass<detail::ByteLayout>(ix, detail::ByteLayout{w}, static_cast<byte>(a),
                                                        static_cast<byte>(b)));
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
  // la below 2 returns true with out untouched; otherwise la >= 2 and lb >= 0 give the mixer a
  // length of at least 2.
  if (la < 2) return true;
  if (lb < 0) return false;
  return concat_mix(la, ina, out, lb, inb, count, bytmixa);
}

bool catmixb(std::int32_t la, const byte* ina, byte* out, std::int32_t lb, const byte* inb,
             std::int32_t count) {
  if (la < 2 || lb < 0) return false;
  // The mixer's result is not read here; this returns true whenever the checks above pass.
  concat_mix(la, ina, out, lb, inb, count, bytmixb);
  return true;
}

}  // namespace mites
