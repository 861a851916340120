// Feeds arbitrary bytes to rsadecfile as a hybrid file. With a first byte that
// is odd, a valid key record for a fixed file key is put in front and the
// next 130 bytes are taken as the plain first block, enciphered under that
// file key, so that headers of every shape (lengths, signs, white space,
// overflows, missing blocks) reach the reader past the key and header tests.
// Bit 1 of the first byte picks the key set tested with d instead of the one
// tested through p and q.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cipher/feistel.h"
#include "common/news.h"
#include "fuzz/fuzz_support.h"
#include "longnum/numtheory.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/keyset.h"

namespace {

// A 512-bit key: small enough to keep each input fast.
constexpr char modulus_hex[] =
    "c0f6362709359377becded1ef627c397fabc04dc5f453675b0952f7c2083d4cd71bd39e48480008add3231cd292c0a8e8ddd9267c127b02"
    "d8aead89b92e099b1";
constexpr char private_hex[] =
    "6fdac98d5b534946b2be6064004110aabad7dee17800810f3beb5ef94f47dc44b023efa7f26de7fc38c641f1cba46320c5c8bb1049d92b8"
    "1aa15c45f21f49da1";
constexpr char prime1_hex[] = "f7ce33f9fe5a90614a59ac831117bc1b5d11840bd615c7f6390199173942741d";
constexpr char prime2_hex[] = "c757baa5851f7a78bbd71d3b3b40f0168abf5ad5e18b920609570eb92db95fa5";

struct FuzzKeys {
  mites::keyset through_primes;
  mites::keyset with_d;
};

const FuzzKeys& fuzz_keys() {
  static const FuzzKeys keys = [] {
    mites::set_news_sink([](std::string_view, std::string_view) {});
    mites::longnumber e, n, d, p, q;
    e.setint(65537);
    n.fromhex(modulus_hex);
    d.fromhex(private_hex);
    p.fromhex(prime1_hex);
    q.fromhex(prime2_hex);
    FuzzKeys made{mites::keyset("fuzz", "Fuzz", 0, e, p, q, d), mites::keyset("fuzz", "Fuzz", 0, e, n, d)};
    if (made.through_primes.state != 3 || made.with_d.state != 2) std::abort();
    return made;
  }();
  return keys;
}

const std::string& work_folder() {
  static const std::string folder = [] {
    std::string pattern = (mites::fuzz::scratch_root() / "mites-fuzz-rsa-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

std::vector<std::uint8_t> hybrid_file_from(const std::uint8_t* data, std::size_t size, mites::keyset& key) {
  if (size == 0 || (data[0] & 1) == 0 || size < 131) return {data, data + size};
  std::vector<std::uint8_t> filekey(static_cast<std::size_t>(key.blosiz));
  for (std::size_t i = 0; i < filekey.size(); ++i) filekey[i] = static_cast<std::uint8_t>(i * 7 + 1);
  mites::longnumber protected_key;
  protected_key.frombytes(filekey.data(), key.blosiz);
  mites::powmod(protected_key, key.e, key.n);
  protected_key.trimnum();
  const std::string record = "rsa: " + std::to_string(protected_key.size) + " :";
  std::vector<std::uint8_t> file(record.begin(), record.end());
  file.insert(file.end(), protected_key.buf, protected_key.buf + protected_key.size);
  std::vector<std::uint8_t> block(data + 1, data + 131);
  mites::dofeistel(130, key.blosiz, block.data(), block.data(), filekey.data(), 4, 2, 0, nullptr);
  file.insert(file.end(), block.begin(), block.end());
  file.insert(file.end(), data + 131, data + size);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzKeys& keys = fuzz_keys();
  mites::keyset key = size > 0 && (data[0] & 2) != 0 ? keys.with_d : keys.through_primes;
  const std::string hybrid = work_folder() + "/input_rsa";
  const std::string plain = work_folder() + "/input_p";
  const std::vector<std::uint8_t> file = hybrid_file_from(data, size, key);
  {
    std::ofstream out(hybrid, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  const bool deciphered = mites::rsadecfile(hybrid, key, -4, 2, 65);
  const bool written = std::filesystem::exists(plain);
  if (deciphered != written) std::abort();  // success and the output go together
  if (written && std::filesystem::file_size(plain) + 50 > file.size()) std::abort();  // never more than the file held
  std::filesystem::remove(plain);
  std::filesystem::remove(hybrid);
  for (const auto& entry : std::filesystem::directory_iterator(work_folder())) {
    (void)entry;
    std::abort();  // no temporary file may be left behind
  }
  return 0;
}
