#include "pubkey/rsa_blocks.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "common/news.h"
#include "common/random.h"
#include "common/translate.h"
#include "longnum/numtheory.h"
#include "mix/bytes.h"

namespace mites {

namespace {

// Bytes of the little-endian length prefix.
constexpr std::uint32_t prefix_bytes = 4;
// Padding bytes at the end of each block of the block transform.
constexpr std::uint32_t block_padding = 2;

// The padding comes from the C library's generator, seeded once from the
// operating system so that no two runs pad alike.
byte padding_byte() {
  seed_c_random_once();
  return static_cast<byte>(std::rand() & 0xff);
}

void fill_padding(byte* bytes, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) bytes[i] = padding_byte();
}

void report_block_length() { shownews(tr("Inconsisten Blocklength \n -> aborting clean_rsa()")); }

// The data bytes of a layout, walked as prep_rsa laid them: from position 4
// on, b positions skipped wherever the position modulo a equals a - b. None
// when the size is not a whole number of blocks or the prefix asks for more
// bytes than the layout holds; nothing is allocated beyond the layout's size.
std::optional<std::vector<byte>> unpad(const longnumber& x, std::int32_t a, std::uint32_t b) {
  if (a <= 0 || x.size % static_cast<std::uint32_t>(a) != 0 || x.size < prefix_bytes) return std::nullopt;
  const std::uint32_t length = x.lowword();
  if (length > x.size - prefix_bytes) return std::nullopt;

  const std::uint64_t block = static_cast<std::uint64_t>(a);
  const std::int64_t data_end = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
  const bool skips = data_end >= 0 && data_end < a;
  std::vector<byte> data(length);
  std::uint64_t position = prefix_bytes;
  std::uint64_t copied = 0;
  while (copied < length) {
    if (position >= x.size) return std::nullopt;
    const std::uint64_t offset = position % block;
    if (skips && offset == static_cast<std::uint64_t>(data_end)) {
      position += b;
      continue;
    }
    std::uint64_t run_end = x.size;
    if (skips) {
      const std::uint64_t skip_at = position - offset + static_cast<std::uint64_t>(data_end);
      run_end = std::min<std::uint64_t>(run_end, offset < static_cast<std::uint64_t>(data_end) ? skip_at : skip_at + block);
    }
    const std::uint64_t take = std::min<std::uint64_t>(run_end - position, length - copied);
    std::memcpy(data.data() + copied, x.buf + position, take);
    copied += take;
    position += take;
  }
  return data;
}

// x := the data bytes as a value (trimmed); a length of 0 gives zero.
void store_data(longnumber& x, const std::vector<byte>& data) {
  longnumber plain;
  // Resizing to 0 bytes is refused with the length-0 warning: plain stays zero.
  if (plain.resize(static_cast<std::uint32_t>(data.size()), false) && !data.empty()) {
    std::memcpy(plain.buf, data.data(), data.size());
  }
  plain.countlen(true);
  plain.trimnum();
  x.swapnum(plain);
}

// The modulus trimmed and counted afresh; returns its byte length S.
std::uint32_t modulus_length(keyset& key) {
  key.n.trimnum();
  key.n.countlen(true);
  return key.n.len;
}

// Copies the low count bytes of value into out; bytes beyond its buffer are zero.
void low_bytes(const longnumber& value, byte* out, std::uint32_t count) {
  const std::uint32_t present = std::min(value.size, count);
  std::memcpy(out, value.buf, present);
  std::memset(out + present, 0, count - present);
}

}  // namespace

int prep_rsa(longnumber& x, std::int32_t a, std::uint32_t b) {
  // Compared in 64 bits: a block shorter than 5 bytes leaves no room at all.
  if (static_cast<std::int64_t>(b) > static_cast<std::int64_t>(a) - 5) {
    shownews(tr("too much padding error! \n nothing left for codin!"));
    return -1;
  }
  x.trimnum();
  const std::uint64_t length = x.len;
  const std::uint64_t block = static_cast<std::uint64_t>(a);
  const std::uint64_t data_per_block = block - b;
  const std::uint64_t blocks = (length + prefix_bytes + data_per_block - 1) / data_per_block;
  const std::uint64_t total = block * blocks;
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    shownews(tr("resize error"));
    return -1;
  }

  longnumber laid(static_cast<std::uint32_t>(total));
  for (std::uint32_t i = 0; i < prefix_bytes; ++i) laid.buf[i] = static_cast<byte>(length >> (8 * i));
  int runs = 0;
  // The first position is always handled: with no data, the zero byte of x goes to position 4.
  const std::uint64_t placed = std::max<std::uint64_t>(length, 1);
  std::uint64_t position = prefix_bytes;
  std::uint64_t next = 0;
  while (next < placed) {
    const std::uint64_t offset = position % block;
    if (offset == data_per_block) {
      fill_padding(laid.buf + position, b);
      ++runs;
      position += b;
      continue;
    }
    const std::uint64_t take = std::min(data_per_block - offset, placed - next);
    std::memcpy(laid.buf + position, x.buf + next, take);
    position += take;
    next += take;
  }
  if (position < total) {
    fill_padding(laid.buf + position, total - position);
    ++runs;
  }
  laid.countlen(true);
  x.swapnum(laid);
  return runs;
}

std::uint32_t clean_rsa(longnumber& x, std::int32_t a, std::uint32_t b) {
  std::optional<std::vector<byte>> data = unpad(x, a, b);
  if (!data) {
    report_block_length();
    return 0;
  }
  store_data(x, *data);
  return static_cast<std::uint32_t>(data->size());
}

bool enciph_d_rsa(longnumber& x, keyset& key) {
  const std::uint32_t s = modulus_length(key);
  const auto block = static_cast<std::int32_t>(s) - 1;
  if (prep_rsa(x, block, block_padding) == -1) return false;
  if (x.size % static_cast<std::uint32_t>(block) != 0) {
    shownews(tr("inconsistent length in enciph\n out of prep_rsa!"));
    return false;
  }
  if (key.state != key_state::tested_with_d && key.state != key_state::tested_by_primes) {
    shownews(tr("signature needs private key!!?!"));
    return false;
  }
  const std::uint32_t count = x.size / static_cast<std::uint32_t>(block);
  if (std::uint64_t{count} * s > std::numeric_limits<std::uint32_t>::max()) {
    shownews(tr("resize error"));
    return false;
  }
  longnumber signed_blocks(count * s);
  std::vector<byte> work(s);
  longnumber r(s);
  for (std::uint32_t j = 0; j < count; ++j) {
    std::memcpy(work.data(), x.buf + std::uint64_t{j} * static_cast<std::uint32_t>(block), static_cast<std::size_t>(block));
    work[static_cast<std::size_t>(block)] = 0;
    r.frombytes(work.data(), static_cast<std::int32_t>(s));
    if (key.state == key_state::tested_by_primes) {
      crtpowmod(r, key.d, key.p, key.q);
    } else {
      powmod(r, key.d, key.n);
    }
    low_bytes(r, signed_blocks.buf + std::uint64_t{j} * s, s);
  }
  signed_blocks.countlen(true);
  x.swapnum(signed_blocks);
  return true;
}

bool deciph_e_rsa(longnumber& x, keyset& key) {
  const std::uint32_t s = modulus_length(key);
  // A modulus of one byte (or none) leaves no room for a block of data.
  if (s < 2 || x.size % s >= 2) {
    shownews(tr("inconsistent length in deciph\n out Blockmodulus!"));
    return false;
  }
  const std::uint32_t count = x.size / s;
  longnumber layout(count * (s - 1));
  std::vector<byte> work(s);
  longnumber block;
  for (std::uint32_t j = 0; j < count; ++j) {
    block.frombytes(x.buf + std::uint64_t{j} * s, static_cast<std::int32_t>(s));
    if (key.state == key_state::tested_by_primes) {
      crtpowmod(block, key.e, key.p, key.q);
    } else {
      powmod(block, key.e, key.n);
    }
    low_bytes(block, work.data(), s);
    if (work[s - 1] != 0) {
      shownews(tr("error in deciph_e_rsa \n hibyte not zero"));
      return false;
    }
    std::memcpy(layout.buf + std::uint64_t{j} * (s - 1), work.data(), s - 1);
  }
  layout.countlen(true);
  // A layout whose prefix does not fit is no message of this key: refuse it
  // instead of handing back the padded blocks as if they were the data.
  std::optional<std::vector<byte>> data = unpad(layout, static_cast<std::int32_t>(s - 1), block_padding);
  if (!data) {
    report_block_length();
    return false;
  }
  store_data(x, *data);
  return true;
}

}  // namespace mites
