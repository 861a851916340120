// Feeds arbitrary bytes to the RSA block transform's readers. The first byte
// picks what is done with the rest:
//   mode 0: deciph_e_rsa on the bytes as a block sequence;
//   mode 1: clean_rsa on the bytes as a layout, with a and b from two bytes;
//   mode 2: prep_rsa then clean_rsa with a and b from two bytes, which must
//           give the bytes back, and enciph_d_rsa then deciph_e_rsa, likewise.
// Bit 2 of the first byte picks the key set tested with d instead of the one
// tested through p and q.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/news.h"
#include "longnum/longnumber.h"
#include "pubkey/keyset.h"
#include "pubkey/rsa_blocks.h"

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

FuzzKeys& fuzz_keys() {
  static FuzzKeys keys = [] {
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

// The value's significant bytes.
std::vector<std::uint8_t> value_of(mites::longnumber& x) {
  x.countlen(true);
  return {x.buf, x.buf + x.len};
}

void load(mites::longnumber& x, const std::uint8_t* data, std::size_t size) {
  x.frombytes(data, static_cast<std::int32_t>(size));
}

void round_trips(const std::uint8_t* data, std::size_t size, mites::keyset& key) {
  if (size < 2) return;
  const std::int32_t a = data[0] % 64;
  const std::uint32_t b = data[1] % 16;
  data += 2;
  size -= 2;
  mites::longnumber x;
  load(x, data, size);
  const std::vector<std::uint8_t> value = value_of(x);
  if (mites::prep_rsa(x, a, b) >= 0) {
    if (mites::clean_rsa(x, a, b) != value.size() || value_of(x) != value) std::abort();
  }
  load(x, data, size);
  if (!mites::enciph_d_rsa(x, key) || !mites::deciph_e_rsa(x, key) || value_of(x) != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  FuzzKeys& keys = fuzz_keys();
  mites::keyset& key = (data[0] & 4) != 0 ? keys.with_d : keys.through_primes;
  const int mode = data[0] % 3;
  ++data;
  --size;
  mites::longnumber x;
  if (mode == 0) {
    load(x, data, size);
    const std::uint32_t before = x.size;
    if (mites::deciph_e_rsa(x, key) && value_of(x).size() > before) std::abort();
  } else if (mode == 1 && size >= 2) {
    const std::int32_t a = static_cast<std::int8_t>(data[0]);
    const std::uint32_t b = data[1];
    load(x, data + 2, size - 2);
    const std::uint32_t before = x.size;
    const std::uint32_t length = mites::clean_rsa(x, a, b);
    if (length > before || (length > 0 && value_of(x).size() > length)) std::abort();
  } else if (mode == 2) {
    round_trips(data, size, key);
  }
  return 0;
}
