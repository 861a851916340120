// The literal form of the file operations, measured beside the production
// ones (cipher_bench, hash_bench) so that a speed-up shows in one run: the
// same per-block work done the plain way, with the literal mixers of the
// tests, a stdio read and write per block and a fresh buffer per block. The
// literal form is slow (about 1 MB/s), so it runs on 4 MiB; its MB/s do not
// depend on the size. Each is timed as its production form is: real time
// for the ciphers (deciphering uses every core), processor time for the hash.
// The hybrid "_rsa" file's blocks (unchained, under a 255-byte file key, a
// work block of 320 bytes) are slower still (about 0.2 MB/s) and run on
// 1 MiB, beside pubkey_bench's BM_RsaEncFile and BM_RsaDecFile; the one
// power of the key record, under a millisecond, is left out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/cipher_settings.h"
#include "literal/reference_mixers.h"
#include "bench_folder.h"

namespace {

using mites::byte;
using Bytes = std::vector<byte>;

constexpr std::size_t file_size = 4 * 1024 * 1024;
constexpr std::size_t hybrid_file_size = 1024 * 1024;
constexpr std::size_t block_size = 2 * mites::half;
const std::string bench_key = "benchmark key";

Bytes random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  Bytes bytes(size);
  for (byte& b : bytes) b = static_cast<byte>(generator());
  return bytes;
}

std::string random_file(const char* name, std::size_t size) {
  static const std::string folder = [] {
    std::string made = mites::bench::bench_folder("mites-bench-literal");
    return made;
  }();
  std::string file = folder + "/" + name;
  Bytes bytes = random_bytes(size, 42);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

const std::string& plain_file() {
  static const std::string path = random_file("plain.bin", file_size);
  return path;
}

const std::string& hybrid_plain_file() {
  static const std::string path = random_file("hybrid.bin", hybrid_file_size);
  return path;
}

const byte* key_bytes() { return reinterpret_cast<const byte*>(bench_key.data()); }

// The file cipher's blocks, chained, through the literal Feistel transform:
// rounds > 0 enciphers (each plain block XORed with the cipher block before),
// rounds < 0 deciphers (each result XORed with the cipher block before).
bool literal_cipher(const std::string& from, const std::string& to, int rounds) {
  static const Bytes stretched = random_bytes(mites::half, 7);
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = in != nullptr && out != nullptr;
  Bytes previous(block_size, 0);
  while (ok) {
    Bytes block(block_size, 0), result(block_size);
    if (std::fread(block.data(), 1, block_size, in) == 0) break;
    if (rounds > 0) {
      for (std::size_t k = 0; k < block_size; ++k) block[k] ^= previous[k];
    }
    ok = mites::reference::dofeistel(static_cast<std::int32_t>(block_size), static_cast<std::int32_t>(bench_key.size()),
                                     block.data(), result.data(), key_bytes(), rounds, mites::mixcount, mites::half,
                                     stretched.data());
    if (rounds < 0) {
      for (std::size_t k = 0; k < block_size; ++k) result[k] ^= previous[k];
      previous = block;
    } else {
      previous = result;
    }
    ok = ok && std::fwrite(result.data(), 1, block_size, out) == block_size;
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  return ok;
}

// The hybrid file's blocks through the literal Feistel transform: unchained,
// the file key as the raw key and nothing stretched; rounds > 0 enciphers,
// rounds < 0 deciphers.
bool literal_hybrid(const std::string& from, const std::string& to, int rounds) {
  static const Bytes file_key = random_bytes(255, 8);
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = in != nullptr && out != nullptr;
  while (ok) {
    Bytes block(block_size, 0), result(block_size);
    if (std::fread(block.data(), 1, block_size, in) == 0) break;
    ok = mites::reference::dofeistel(static_cast<std::int32_t>(block_size), static_cast<std::int32_t>(file_key.size()),
                                     block.data(), result.data(), file_key.data(), rounds, mites::mixcount, 0, nullptr);
    ok = ok && std::fwrite(result.data(), 1, block_size, out) == block_size;
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  return ok;
}

// The file hash's blocks through the literal keyed mix: three passes per
// 65-byte block under the chaining value, which the result then replaces.
bool literal_hash(const std::string& from) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  Bytes chain = random_bytes(mites::half, 9);
  while (true) {
    Bytes x(mites::half, 0), y(mites::half);
    if (std::fread(x.data(), 1, x.size(), in) == 0) break;
    for (int pass = 0; pass < 3; ++pass) {
      mites::reference::kbytmixh(mites::half, x.data(), y.data(), mites::half, chain.data(), 1);
      std::swap(x, y);
    }
    chain = x;
  }
  std::fclose(in);
  benchmark::DoNotOptimize(chain.data());
  return true;
}

// A literal transform of a whole file: from, to, rounds (negative to decipher).
using LiteralTransform = bool (*)(const std::string& from, const std::string& to, int rounds);

// Times transform enciphering plain into plain + suffix, or deciphering that
// back into plain + "_literal" (enciphered first when it is not there yet).
void time_literal(benchmark::State& state, LiteralTransform transform, const std::string& plain,
                  const std::string& suffix, std::size_t size, bool decipher) {
  const std::string enciphered = plain + suffix;
  if (decipher && !std::filesystem::exists(enciphered) && !transform(plain, enciphered, mites::rounds)) {
    state.SkipWithError("literal encipher failed");
  }
  for (auto _ : state) {
    const bool done = decipher ? transform(enciphered, plain + "_literal", -mites::rounds)
                               : transform(plain, enciphered, mites::rounds);
    if (!done) state.SkipWithError(decipher ? "literal decipher failed" : "literal encipher failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_LiteralEncipherFile(benchmark::State& state) {
  time_literal(state, literal_cipher, plain_file(), "_literal_c3", file_size, false);
}
BENCHMARK(BM_LiteralEncipherFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_LiteralDecipherFile(benchmark::State& state) {
  time_literal(state, literal_cipher, plain_file(), "_literal_c3", file_size, true);
}
BENCHMARK(BM_LiteralDecipherFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_LiteralRsaEncFile(benchmark::State& state) {
  time_literal(state, literal_hybrid, hybrid_plain_file(), "_literal_rsa", hybrid_file_size, false);
}
BENCHMARK(BM_LiteralRsaEncFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_LiteralRsaDecFile(benchmark::State& state) {
  time_literal(state, literal_hybrid, hybrid_plain_file(), "_literal_rsa", hybrid_file_size, true);
}
BENCHMARK(BM_LiteralRsaDecFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_LiteralHashFile(benchmark::State& state) {
  const std::string& path = plain_file();
  for (auto _ : state) {
    if (!literal_hash(path)) state.SkipWithError("literal hash failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}
// Processor time, as BM_HashFile measures it.
BENCHMARK(BM_LiteralHashFile)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
