// Throughput of the file hash on a 16 MiB file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hash/file_hash.h"
#include "bench_folder.h"

namespace {

constexpr std::size_t file_size = 16 * 1024 * 1024;

// Unlike the cipher benchmarks, writes its own file on each run, from seed 43, and removes the
// folder itself at the end instead of waiting for program exit.
void BM_HashFile(benchmark::State& state) {
  std::string folder = mites::bench::bench_folder("mites-hash-bench");
  std::string path = folder + "/plain.bin";
  {
    std::vector<char> bytes(file_size);
    std::mt19937_64 generator(43);
    for (char& b : bytes) b = static_cast<char>(generator());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  for (auto _ : state) {
    if (!mites::hashmites(path)) state.SkipWithError("hash failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
  std::filesystem::remove_all(folder);
}
// Without UseRealTime the reported time is processor time, not wall-clock time.
BENCHMARK(BM_HashFile)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
