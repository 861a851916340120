// Throughput of the file cipher on a 16 MiB file (real time: deciphering uses
// every core). Peak memory: run under /usr/bin/time -v and read the maximum
// resident set size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "bench_folder.h"

namespace {

constexpr std::size_t file_size = 16 * 1024 * 1024;
const std::string bench_key = "benchmark key";

// Made once on first use: 16 MiB of pseudo-random bytes from the fixed seed 42, so every run
// ciphers the same content; bench_folder removes the folder when the program ends.
const std::string& plain_file() {
  static const std::string path = [] {
    std::string folder = mites::bench::bench_folder("mites-bench");
    std::string file = folder + "/plain.bin";
    std::vector<char> bytes(file_size);
    std::mt19937_64 generator(42);
    for (char& b : bytes) b = static_cast<char>(generator());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }();
  return path;
}

// Enciphers path under the fixed key with the shared cipher settings; BM_DecipherFile looks for
// the result at path + "_c3".
bool encipher(const std::string& path) {
  return mites::encfile(path, reinterpret_cast<const unsigned char*>(bench_key.data()),
                        static_cast<std::int32_t>(bench_key.size()), mites::rounds, mites::mixcount,
                        mites::half, mites::chained);
}

void BM_EncipherFile(benchmark::State& state) {
  const std::string& path = plain_file();
  // A single iteration, timed in real time; a failure marks the benchmark as skipped with its
  // message.
  for (auto _ : state) {
    if (!encipher(path)) state.SkipWithError("encfile failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}
BENCHMARK(BM_EncipherFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_DecipherFile(benchmark::State& state) {
  const std::string& path = plain_file();
  // Enciphers first only when no "_c3" file exists yet, so a run after BM_EncipherFile reuses its
  // output; deciphering must use the same key and settings that enciphered it.
  if (!std::filesystem::exists(path + "_c3") && !encipher(path)) state.SkipWithError("encfile failed");
  for (auto _ : state) {
    if (!mites::decfile(path + "_c3", reinterpret_cast<const unsigned char*>(bench_key.data()),
                        static_cast<std::int32_t>(bench_key.size()), mites::rounds, mites::mixcount,
                        mites::half, mites::chained)) {
      state.SkipWithError("decfile failed");
    }
  }
  // Counts the plain size, 16 MiB, per iteration, as the encipher benchmark does, so the two
  // throughputs compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}
BENCHMARK(BM_DecipherFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
