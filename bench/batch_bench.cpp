// A batch through the tool as a user runs it: `mites encipher` of eight 4 MiB
// files, one at a time (-j 1) and two at a time (-j 2). On two cores the
// second should give close to twice the throughput of the first.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace {

constexpr std::size_t file_count = 8;
constexpr std::size_t file_size = 4 * 1024 * 1024;

// A folder with the eight files "f0" .. "f7" and a key file "k".
const std::string& batch_folder() {
  static const std::string folder = [] {
    std::string made = mites::bench::bench_folder("mites-bench-batch");
    std::mt19937_64 generator(44);
    std::vector<char> bytes(file_size);
    for (std::size_t f = 0; f < file_count; ++f) {
      for (char& b : bytes) b = static_cast<char>(generator());
      std::ofstream(made + "/f" + std::to_string(f), std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(made + "/k") << "benchmark key";
    return made;
  }();
  return folder;
}

// Runs `mites encipher` on every file of the folder with the given jobs; true on exit status 0.
bool encipher_batch(const std::string& folder, const std::string& jobs) {
  std::vector<std::string> texts = {MITES_CLI_PATH, "encipher", "--quiet", "--force", "--key-file", folder + "/k",
                                    "-j", jobs};
  for (std::size_t f = 0; f < file_count; ++f) texts.push_back(folder + "/f" + std::to_string(f));
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_CliBatchEncipher(benchmark::State& state) {
  const std::string& folder = batch_folder();
  const std::string jobs = std::to_string(state.range(0));
  for (auto _ : state) {
    if (!encipher_batch(folder, jobs)) state.SkipWithError("mites encipher failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_count * file_size));
}
BENCHMARK(BM_CliBatchEncipher)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
