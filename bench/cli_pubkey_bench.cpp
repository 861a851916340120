// The public-key commands of `mites` as a user runs them, the process
// included: key new of a 2048-bit and a 4096-bit key set, and rsa-encipher
// and rsa-decipher of a 1 MiB file with it. Beside them the making of 2048-bit
// and 4096-bit key sets without the process. A key set takes a random number
// of prime candidates, so its time varies from one key set to the next: many
// iterations, or for the larger sizes many repetitions of one key set each and
// their median. The primes are searched on every core while the calling thread
// waits, so key making is timed in real time.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/news.h"
#include "pubkey/key_generation.h"
#include "bench_folder.h"

namespace {

constexpr std::size_t file_size = 1024 * 1024;

// A folder with a 1 MiB file and a 2048-bit key set made by `mites key new`.
const std::string& work_folder();

// Runs mites with arguments in folder; its exit status.
int run_mites(const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> texts = {MITES_CLI_PATH};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& work_folder() {
  static const std::string folder = [] {
    std::string made = mites::bench::bench_folder("mites-bench-cli-rsa");
    std::vector<char> bytes(file_size);
    std::mt19937_64 generator(42);
    for (char& b : bytes) b = static_cast<char>(generator());
    std::ofstream(made + "/plain.bin", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (run_mites(made, {"key", "new", "--out-dir", ".", "--no-passphrase", "--id", "bench", "--name", "Bench",
                         "--bits", "2048"}) != 0) {
      std::abort();
    }
    return made;
  }();
  return folder;
}

void BM_CliKeyNew(benchmark::State& state) {
  const std::string& folder = work_folder();
  const std::string bits = std::to_string(state.range(0));
  for (auto _ : state) {
    if (run_mites(folder, {"key", "new", "--force", "--out-dir", ".", "--no-passphrase", "--id", "fresh", "--name",
                           "Fresh", "--bits", bits}) != 0) {
      state.SkipWithError("key new failed");
    }
  }
}
BENCHMARK(BM_CliKeyNew)->Arg(2048)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliKeyNew)
    ->Arg(4096)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MakeKeyset(benchmark::State& state) {
  mites::set_news_sink([](std::string_view, std::string_view) {});
  const auto bits = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    std::optional<mites::keyset> key = mites::make_keyset("bench", "Bench", bits);
    if (!key) state.SkipWithError("make_keyset failed");
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_MakeKeyset)
    ->Arg(2048)
    ->Arg(4096)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CliRsaEncipher(benchmark::State& state) {
  const std::string& folder = work_folder();
  for (auto _ : state) {
    if (run_mites(folder, {"rsa-encipher", "--force", "--to", "bench.r_exp", "plain.bin"}) != 0) {
      state.SkipWithError("rsa-encipher failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}
BENCHMARK(BM_CliRsaEncipher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliRsaDecipher(benchmark::State& state) {
  const std::string& folder = work_folder();
  if (run_mites(folder, {"rsa-encipher", "--force", "--to", "bench.r_exp", "plain.bin"}) != 0) {
    state.SkipWithError("rsa-encipher failed");
  }
  std::filesystem::rename(folder + "/plain.bin_rsa", folder + "/copy.bin_rsa");
  for (auto _ : state) {
    if (run_mites(folder, {"rsa-decipher", "--force", "--key", "bench.r_key", "copy.bin_rsa"}) != 0) {
      state.SkipWithError("rsa-decipher failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}
BENCHMARK(BM_CliRsaDecipher)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
