// The hybrid file cipher with a 2048-bit key set: one rsadecfile of a 1 MiB
// file (real time: the blocks are deciphered on every core), once for a key
// set tested with d (the file key recovered by one power modulo n) and once
// for a key set tested through p and q (two half-size powers); rsaencfile of
// the same file; both again on 16 MiB through p and q, the size
// literal_file_bench's literal hybrid form is set against; and the recovery of
// the file key alone. The second argument is the file's size in MiB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/cipher_settings.h"
#include "common/news.h"
#include "longnum/numtheory.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/keyset.h"
#include "bench_folder.h"

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

constexpr char modulus_hex[] =
    "cffae2118ebfae779899a99c794eeae6660742713d8dfb035d0f8fea5a31952d67f56b7601fec39affc65e24ba242f921c9e"
    "2648a6fd1b76fe8471840caeb54a534347868f72ed17bdef5914959c4794d6cb034db1990f1d5248d1256540464442683576"
    "6d40c6c1346be869bb5d763cec68cd659062c1c4715021ab2e67507465bec41de29539bf7ca4707d3a620a3ff0c37fdf09b5"
    "b0192e4d24b49112949b929bf6d8d530e4d4d33e31caef88dab1dfb21e55d207ecab4ffbe44ccea3e6713fc18bac51f39f97"
    "cb7c5cc898b0cfc5defa1fe5ec3f4051836df7a89982940055a668554bcbc786136ba331c02d24ca88653d5b4c9a9da8e1a0"
    "b3f199c3ae47";
constexpr char private_hex[] =
    "caa98e367858badee4b4825d175844a2d388ff6aeeb060de463083ec63e1d79bb1fc54055f5701af12ce19aec58912a72e26"
    "6d92737b9ae7b93115ec619a077905943f29155f7293fab635f7a3a745994e349a637af6758ea79537e2ae11e9115acf1b9e"
    "eaec7ec085c9cb64e6f98bdde755b87adf8206e43006b01d93cf8374d1d2e55b99557af220c2ef0886a7d700fb1d6e8ad705"
    "49d667d80f98c52e69dca0da64446a0d9dd33fd304d95e8de751dd6f571018e1ddfd7c335bad1d68de6732690701f09dd384"
    "bbfa0db6142cd7df5319b3ec6610f012543fb68475c8fde4f7dd801010a565e881cdbb5be1938b0692940a9ba3fd9f61c14a"
    "ca771e36ec1";
constexpr char prime1_hex[] =
    "e78964bbaa64bebc3e6f3db6e1e8ac6b56d34c2b2cc85cdb53402a8fcb14b05d81aa7a4fd7b46febb6306acb3c368ed863a1"
    "fb34f4db2486b8f81575c624f10ba852acf2510ef1df0cc26918d5acaa86e170be13f3678b533a9c339f1b9fc1af6eac3ec1"
    "a3598b29856abce210fa36ba44b2f91e9eb9850d2f4e113324ee5511";
constexpr char prime2_hex[] =
    "e5f454097fc917bce0dd856ce446316933ebc25082c4be3e207a01427e4c614fda96e6d6ecfe8aabef30d23cd5285e5d819d"
    "ee31d178ee12b2710c3d8e12cb57c1717643ade5fcd0ed6ca5a10093f0848efd305db0d8bae1886a6a866d8a71d67b0af4d7"
    "cac80c803a51e5ac91e3c6522a885fab1c5a84e09441663b5d426dd7";

// The key set of the benchmark: state 3 from the primes, state 2 from n and d.
mites::keyset key_set(int state) {
  mites::longnumber e, n, d, p, q;
  e.setint(65537);
  n.fromhex(modulus_hex);
  d.fromhex(private_hex);
  p.fromhex(prime1_hex);
  q.fromhex(prime2_hex);
  return state == 3 ? mites::keyset("bench", "Bench", 0, e, p, q, d) : mites::keyset("bench", "Bench", 0, e, n, d);
}

// A file of random bytes, mebibytes long, made once for each size.
std::string plain_file(std::size_t mebibytes) {
  static const std::string folder = [] {
    mites::set_news_sink([](std::string_view, std::string_view) {});
    std::string made = mites::bench::bench_folder("mites-bench-rsa");
    return made;
  }();
  std::string file = folder + "/plain" + std::to_string(mebibytes) + ".bin";
  if (!std::filesystem::exists(file)) {
    std::vector<char> bytes(mebibytes * mebibyte);
    std::mt19937_64 generator(42);
    for (char& b : bytes) b = static_cast<char>(generator());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return file;
}

void BM_RsaEncFile(benchmark::State& state) {
  mites::keyset key = key_set(static_cast<int>(state.range(0)));
  if (key.state != state.range(0)) state.SkipWithError("key set not tested");
  const std::size_t mebibytes = static_cast<std::size_t>(state.range(1));
  const std::string path = plain_file(mebibytes);
  for (auto _ : state) {
    if (!mites::rsaencfile(path, key, mites::rounds, mites::mixcount, mites::half)) {
      state.SkipWithError("rsaencfile failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mebibytes * mebibyte));
}
BENCHMARK(BM_RsaEncFile)->Args({2, 1})->Args({3, 1})->Args({3, 16})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RsaDecFile(benchmark::State& state) {
  mites::keyset key = key_set(static_cast<int>(state.range(0)));
  if (key.state != state.range(0)) state.SkipWithError("key set not tested");
  const std::size_t mebibytes = static_cast<std::size_t>(state.range(1));
  const std::string path = plain_file(mebibytes);
  if (!mites::rsaencfile(path, key, mites::rounds, mites::mixcount, mites::half)) {
    state.SkipWithError("rsaencfile failed");
  }
  for (auto _ : state) {
    if (!mites::rsadecfile(path + "_rsa", key, -mites::rounds, mites::mixcount, mites::half)) {
      state.SkipWithError("rsadecfile failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mebibytes * mebibyte));
}
BENCHMARK(BM_RsaDecFile)->Args({2, 1})->Args({3, 1})->Args({3, 16})->Unit(benchmark::kMillisecond)->UseRealTime();

// The private-key step of rsadecfile alone: state 2 one power modulo n, state 3
// the residues modulo p and q.
void BM_FileKeyRecovery(benchmark::State& state) {
  mites::keyset key = key_set(static_cast<int>(state.range(0)));
  mites::longnumber value;
  value.fromhex(prime1_hex);
  for (auto _ : state) {
    mites::longnumber v;
    v.copynum(value);
    if (key.state == 3) {
      mites::crtkey residues;
      mites::crtsetup(residues, v, key.p, key.q);
      mites::crtpow(residues, key.d);
      mites::crtjoin(residues, v);
    } else {
      mites::powmod(v, key.d, key.n);
    }
    benchmark::DoNotOptimize(v.buf);
  }
}
BENCHMARK(BM_FileKeyRecovery)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
