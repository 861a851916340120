// Cycles per step of each pass of the two-lane mix against the floor its
// dependent chain sets, at the hash's length (65) and the file cipher's
// (78: a 65-byte half block and a 13-byte key).
//
// The pass loops run on their own, as mixa_mixb_iteration calls them, on
// two lanes of pairs that keep mixing from call to call. Each call is timed
// with the time-stamp counter and the median ticks per step is kept. TSC
// ticks are reference cycles at the nominal clock, not core cycles: the core
// may run faster or slower under turbo or a hypervisor. A chain of dependent
// adds (one core cycle each) measures core cycles per tick in the same run,
// and the counters give both. The floors are counted in core cycles from the
// written-out x86-64 loops (mix/mixer_passes_x86_64.h, where each chain is
// written beside its loop) with this processor family's latencies; a
// load-to-use probe measures the load latency those counts take. Built with
// MITES_PORTABLE_MIX the same passes run their portable loops, against the
// same floors.
//
// The ticks of an empty interval (reading the counter) are taken off each call.
// Counters: tsc_per_step (median; tsc_per_step_p10 the tenth percentile, less
// touched by other work on the same core), core_per_step (tsc_per_step times the
// measured core/TSC ratio), chain_floor and width_floor (core cycles), floor
// (the larger), ratio (core_per_step / floor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "mix/mixer_iterations.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

using namespace mites::detail;
using mites::byte;

#if defined(__x86_64__)
std::uint64_t ticks_before() {
  _mm_lfence();
  const std::uint64_t t = __rdtsc();
  _mm_lfence();
  return t;
}

std::uint64_t ticks_after() {
  unsigned aux;
  const std::uint64_t t = __rdtscp(&aux);
  _mm_lfence();
  return t;
}

// The value a fraction `at` of the way up the sorted values: 0.5 the median.
template <class T>
T quantile(std::vector<T> values, double at) {
  const auto k = static_cast<std::size_t>(at * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

template <class T>
T median(std::vector<T> values) {
  return quantile(std::move(values), 0.5);
}

// Core cycles per TSC tick: 4000 dependent adds take 4000 core cycles. The
// added value is a register: an add of a small constant may be done at
// renaming, with no latency at all.
double core_per_tick() {
  std::vector<double> ratios;
  for (int round = 0; round < 201; ++round) {
    std::uint64_t x = 0, one = 1;
    const std::uint64_t start = ticks_before();
    asm volatile(".rept 4000\n\tadd %1, %0\n\t.endr" : "+r"(x) : "r"(one));
    const std::uint64_t ticks = ticks_after() - start;
    ratios.push_back(4000.0 / static_cast<double>(ticks));
  }
  return median(ratios);
}

// Core cycles of one load whose address is the value of the load before it.
double load_to_use_cycles(double per_tick) {
  alignas(64) static void* cell[8];
  cell[0] = &cell[0];
  std::vector<double> cycles;
  for (int round = 0; round < 201; ++round) {
    void* p = cell[0];
    const std::uint64_t start = ticks_before();
    asm volatile(".rept 2000\n\tmov (%0), %0\n\t.endr" : "+r"(p));
    const std::uint64_t ticks = ticks_after() - start;
    cycles.push_back(static_cast<double>(ticks) * per_tick / 2000.0);
  }
  return median(cycles);
}

// Ticks of an empty interval: what reading the counter itself costs, taken
// off every call's ticks.
std::uint64_t empty_interval_ticks() {
  std::vector<std::uint64_t> ticks;
  for (int round = 0; round < 201; ++round) {
    const std::uint64_t start = ticks_before();
    ticks.push_back(ticks_after() - start);
  }
  return median(ticks);
}

double nominal_mhz() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("cpu MHz", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
  }
  return 0;
}

struct Clock {
  double per_tick = core_per_tick();
  double load = load_to_use_cycles(per_tick);
  std::uint64_t empty = empty_interval_ticks();
};

const Clock& clock_once() {
  static const Clock clock = [] {
    Clock c;
    std::fprintf(stderr,
                 "floor bench (%s): TSC at the nominal %.0f MHz (ticks are reference cycles); core cycles per "
                 "tick %.3f (core about %.0f MHz); load-to-use %.2f core cycles; reading the counter %llu ticks\n",
                 written_out_loops ? "written-out x86-64 loops" : "portable loops", nominal_mhz(), c.per_tick,
                 c.per_tick * nominal_mhz(), c.load, static_cast<unsigned long long>(c.empty));
    return c;
  }();
  return clock;
}

// The two lanes of the mix and their spare blocks, as pair_lanes lays them out.
struct Lanes {
  std::uint32_t n;
  LengthIndex ix;
  std::vector<byte> bytes;
  PairLayout a, a_spare, b;

  explicit Lanes(std::uint32_t length)
      : n(length), ix(index_for(length)), bytes(4 * layout_stride<PairLayout>(length)) {
    const std::size_t stride = layout_stride<PairLayout>(n);
    a = PairLayout{bytes.data()};
    a_spare = PairLayout{bytes.data() + stride};
    b = PairLayout{bytes.data() + 2 * stride};
    std::mt19937 generator(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      a.store(ix, i, generator() & 0xffu);
      b.store(ix, i, generator() & 0xffu);
    }
  }
};

enum class Pass { chain, first, second, final };

// Steps of one call of the pass's loop.
std::uint32_t steps_of(Pass pass, std::uint32_t n) {
  switch (pass) {
    case Pass::chain: return 2 * (n - 1);
    case Pass::final: return 2 * n;
    default: return n;
  }
}

// Ticks of one call of the pass's loop on the lanes; the setup the iteration
// does before the loop (copies, mirrors) is left out.
std::uint64_t timed_pass(Pass pass, Lanes& l) {
  const LengthIndex& ix = l.ix;
  const std::uint32_t n = l.n;
  std::uint64_t start = 0;
  switch (pass) {
    case Pass::chain: {
      ChainPass<PairLayout> one(ix, l.a, 127, 1);
      ChainPass<PairLayout> two(ix, l.b, 63, 7);
      start = ticks_before();
      run_chain(ix, n, one, two);
      break;
    }
    case Pass::first: {
      SideBySide<MixaPass1<PairLayout>, MixbPass1<PairLayout>> pass1{{l.a}, {l.b}};
      start = ticks_before();
      run_loop(MixbPass1Steps{}, ix, n, pass1);
      break;
    }
    case Pass::second: {
      copy_block(n, l.a, l.a_spare);
      SideBySide<MixaPass2<PairLayout>, MixbPass2<PairLayout>> pass2{{mirrored(l.a, n), l.a_spare, n >> 1},
                                                                    {l.b}};
      start = ticks_before();
      run_loop(MixbPass2Steps{}, ix, n, pass2);
      const std::uint64_t end = ticks_after();
      std::swap(l.a, l.a_spare);
      return end - start;
    }
    case Pass::final: {
      MixbPass2<PairLayout> b2{l.b};
      b2.p = l.bytes[0] % n;
      b2.u = l.bytes[1] % n;
      auto a3 = mixa_final(n, l.a, l.bytes[2] % n);
      auto b3 = mixb_final(n, l.b, b2);
      start = ticks_before();
      run_loop(FinalSteps{}, ix, n, a3, b3);
      break;
    }
  }
  return ticks_after() - start;
}

// The floors of each pass in core cycles a step, as written beside the
// x86-64 loops: the loop-carried chain (the longer of the two lanes') at this
// family's latencies (load to use 5, add, lea, shifts and conditional moves
// 1, imul 3), and the step's instructions through the front end, 6 a cycle
// (width). The floor is the larger of the two.
struct Floor {
  double chain;
  double width;
};

Floor floor_of(Pass pass) {
  switch (pass) {
    case Pass::chain: return {1, 13.0 / 6};     // sum: add 1; 12 instructions and a quarter of the loop's 5
    case Pass::first: return {7, 58.0 / 6};     // A's second load held for its t: load 5, add 1, cmovc 1
    case Pass::second: return {13, 65.5 / 6};   // A's position: lea 1, load 5, load 5, add 1, cmovc 1
    case Pass::final: return {6, 42.0 / 6};     // q: lea 1, load 5; 42 instructions
  }
  return {1, 1};
}

void pass_floor(benchmark::State& state, Pass pass, std::uint32_t n) {
  const Clock& clock = clock_once();
  Lanes lanes(n);
  std::vector<std::uint64_t> ticks;
  for (int warm = 0; warm < 100; ++warm) timed_pass(pass, lanes);
  for (auto _ : state) {
    const std::uint64_t call = timed_pass(pass, lanes);
    ticks.push_back(call > clock.empty ? call - clock.empty : 0);
    benchmark::DoNotOptimize(lanes.bytes.data());
  }
  const double per_step = static_cast<double>(median(ticks)) / steps_of(pass, n);
  const double core = per_step * clock.per_tick;
  const Floor floor = floor_of(pass);
  const double bound = std::max(floor.chain, floor.width);
  state.counters["tsc_per_step"] = per_step;
  // the tenth percentile: the calls that ran with the core to themselves, on a shared machine
  state.counters["tsc_per_step_p10"] = static_cast<double>(quantile(ticks, 0.1)) / steps_of(pass, n);
  state.counters["core_per_step"] = core;
  state.counters["chain_floor"] = floor.chain;
  state.counters["width_floor"] = floor.width;
  state.counters["floor"] = bound;
  state.counters["ratio"] = core / bound;
  state.counters["core_per_tick"] = clock.per_tick;
  state.counters["load_to_use"] = clock.load;
}

const bool registered = [] {
  const std::pair<const char*, Pass> passes[] = {
      {"chain", Pass::chain}, {"pass1", Pass::first}, {"pass2", Pass::second}, {"final", Pass::final}};
  for (std::uint32_t n : {65u, 78u}) {
    for (const auto& [name, pass] : passes) {
      const std::string label = std::string("floor/") + name + "/n:" + std::to_string(n);
      benchmark::RegisterBenchmark(label.c_str(), pass_floor, pass, n)->Iterations(20000);
    }
  }
  return true;
}();
#endif

}  // namespace
