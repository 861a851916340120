// The record itself: allocation, the len/topbit cache, bit access, comparison.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "common/wipe.h"
#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

namespace {

// Above this many significant bytes, 8 * len no longer fits the signed bit indexes.
constexpr std::uint32_t bitcount_warning_len = 8388606;
constexpr std::uint32_t highbitin_warning_len = 8388608;

// Even a record of size 0 owns a buffer, so that "no buffer" always means a
// failed allocation.
std::size_t allocation_bytes(std::uint32_t size) { return size == 0 ? 1 : size; }

// Bit i of a buffer of size bytes; bits outside read as zero.
bool rawbit(const std::uint8_t* buf, std::uint32_t size, std::int64_t i) {
  // The size test divides the unsigned value, so it is reached only once i is known to be
  // non-negative. For i = 19 it reads bit 3 of buf[2].
  if (i < 0 || static_cast<std::uint64_t>(i) / 8 >= size) return false;
  return ((buf[i / 8] >> (i % 8)) & 1) != 0;
}

}  // namespace

// calloc zero-fills, so countlen finds len 0 and topbit -1. After a failed allocation the record
// is marked zero and counted, so countlen returns at once without touching the null buf.
longnumber::longnumber(std::uint32_t newsize) {
  buf = static_cast<byte*>(std::calloc(allocation_bytes(newsize), 1));
  if (buf == nullptr) {
    showmessage(tr("Error creating\n longnumber"), tr("Message:"));
    set_zero_counted();
    return;
  }
  size = newsize;
  counted = false;
  countlen();
}

longnumber::~longnumber() {
  // buf is null only when construction failed, since resize keeps the old buffer whenever its own
  // allocation fails.
  if (buf == nullptr) {
    showmessage(tr("Error destructing\n longnumber"), tr("Message:"));
    return;
  }
  // Long numbers carry key material (primes, exponents): wipe before release.
  secure_wipe(buf, allocation_bytes(size));
  std::free(buf);
  buf = nullptr;
  size = 0;
}

void longnumber::set_zero_counted() {
  len = 0;
  topbit = -1;
  counted = true;
}

void longnumber::recount() {
  // Scanning starts at size rather than the cached len, because bytes above the old len may have
  // been written since the last count.
  std::uint32_t i = size;
  // Skip zero bytes eight at a time from the top.
  while (i >= 8) {
    std::uint64_t chunk;
    // memcpy reads eight bytes with no alignment demands. Any nonzero byte makes the chunk nonzero
    // whatever the byte order, and the byte loop below then finds which one.
    std::memcpy(&chunk, buf + i - 8, 8);
    if (chunk != 0) break;
    i -= 8;
  }
  while (i > 0 && buf[i - 1] == 0) --i;
  if (i == 0) {
    set_zero_counted();
    return;
  }
  len = i;
  if (len > bitcount_warning_len) {
    news("warning: overflow in bitcounting possible!!!\n arithmetic errors in divisions possible");
  }
  // The scan covers the len bytes just found, so it stops at buf[len - 1]: len 3 gives 16 plus
  // log2byte of buf[2].
  topbit = highbitin(len);
  counted = true;
}

std::uint32_t longnumber::countlen(bool force) {
  // Returns 0 both for a valid cache and for a zero value, and returns len only after a recount.
  // Callers read len from the field rather than from the result.
  if (counted && !force) return 0;
  if (size == 0) {
    set_zero_counted();
    return 0;
  }
  recount();
  return len;
}

std::int32_t longnumber::highbit() {
  countlen();
  return topbit;
}

// Looks at the first n bytes only. An n past size is refused with -1, the same answer a zero value
// gets.
std::int32_t longnumber::highbitin(std::uint32_t n) {
  if (n == 0) return -1;
  if (n > highbitin_warning_len) news("error, overflow in return value possible");
  if (n > size) {
    news("can't be serious!! \n index out of bounds");
    return -1;
  }
  for (std::uint32_t i = n; i > 0; --i) {
    if (buf[i - 1] != 0) {
      // Beyond 2^28 bytes the index wraps, as the warning above says.
      return static_cast<std::int32_t>(
          static_cast<std::uint32_t>(8ull * (i - 1) + static_cast<unsigned>(log2byte(buf[i - 1]))));
    }
  }
  return -1;
}

// buf[0] = 0 and buf[1] = 0x0c give 8 * 1 + ctz(0x0c) = 8 + 2 = 10. A zero value gives -1 because
// the loop never runs.
std::int32_t longnumber::lowbit() {
  countlen();
  for (std::uint32_t i = 0; i < len; ++i) {
    if (buf[i] != 0) {
      return static_cast<std::int32_t>(
          static_cast<std::uint32_t>(8ull * i + static_cast<unsigned>(__builtin_ctz(buf[i]))));
    }
  }
  return -1;
}

bool longnumber::getbit(std::uint32_t b) const {
  // Being const, it cannot recount: it trusts the cached len, so a record whose stale cache still
  // says zero reads every bit as zero.
  if (len == 0) return false;
  if (b / 8 >= size) {
    news("attempting illegal readout in getbit");
    return false;
  }
  return ((buf[b / 8] >> (b % 8)) & 1) != 0;
}

void longnumber::setbit(std::int32_t b, bool value) {
  if (b < 0 || static_cast<std::uint32_t>(b) / 8 >= size) {
    news("out of bounds in setbit");
    return;
  }
  const auto mask = static_cast<byte>(1u << (b % 8));
  if (value) {
    buf[b / 8] |= mask;
  } else {
    buf[b / 8] &= static_cast<byte>(~mask);
  }
  // A change below the top bit cannot move it.
  if (b >= topbit) counted = false;
}

int longnumber::compnum(longnumber& other) {
  countlen();
  other.countlen();
  // Lengths decide first, then top bits, then bytes from the top. Two values of len 2 with topbit
  // 12 against 9 give 1 without reading a byte. Both caches are counted first so that stale len
  // values are not compared.
  if (len != other.len) return len > other.len ? 1 : -1;
  if (topbit != other.topbit) return topbit > other.topbit ? 1 : -1;
  for (std::uint32_t i = len; i > 0; --i) {
    if (buf[i - 1] != other.buf[i - 1]) return buf[i - 1] > other.buf[i - 1] ? 1 : -1;
  }
  return 0;
}

// Compares bits a, a-1, ... of this against b, b-1, ... of other, each run ending at that record's
// lowest set bit. -2 marks a call outside the preconditions: other no higher than this, and both
// indexes inside their buffers.
int longnumber::restcompare(std::int32_t a, longnumber& other, std::int32_t b, std::int32_t blow) {
  if (other.topbit > highbit() || static_cast<std::uint32_t>(b) / 8 >= other.size ||
      static_cast<std::uint32_t>(a) / 8 >= size) {
    news("Wrong use of restcompare");
    return -2;
  }
  const std::int32_t alow = lowbit();
  // A caller that already knows other's lowest set bit passes it to spare the scan; -1 asks for it
  // to be found here.
  if (blow == -1) blow = other.lowbit();
  if (b < blow) return 0;
  if (a < alow) return -1;
  // pairs runs until either run reaches its lowest set bit. a = 10, alow = 3, b = 7, blow = 2 give
  // min(7, 5) + 1 = 6 pairs: a from 10 down to 5 and b from 7 down to 2.
  const std::int64_t pairs =
      std::min(static_cast<std::int64_t>(a) - alow, static_cast<std::int64_t>(b) - blow) + 1;
  for (std::int64_t k = 0; k < pairs; ++k) {
    const bool mine = rawbit(buf, size, a - k);
    const bool theirs = rawbit(other.buf, other.size, b - k);
    if (mine != theirs) return mine ? 1 : -1;
  }
  const std::int64_t alast = a - (pairs - 1);
  const std::int64_t blast = b - (pairs - 1);
  // After equal runs, the side that still has set bits below its last compared bit is larger. In
  // the example alast = 5 > alow = 3 while blast = 2 = blow, so the result is 1.
  if (alow < alast) return 1;
  if (blast > blow) return -1;
  return 0;
}

int longnumber::restcompare(longnumber& other, std::int32_t bit) {
  if (other.highbit() > highbit() || static_cast<std::int64_t>(bit) >= 8ll * size ||
      static_cast<std::int64_t>(bit) >= 8ll * other.size) {
    news("Wrong use of restcompare");
    return -2;
  }
  // Both records are read from the same index down to bit 0, so the first differing bit decides.
  for (std::int64_t i = bit; i >= 0; --i) {
    const bool mine = rawbit(buf, size, i);
    const bool theirs = rawbit(other.buf, other.size, i);
    if (mine != theirs) return mine ? 1 : -1;
  }
  return 0;
}

bool longnumber::resize(std::uint32_t newsize, bool warn) {
  if (newsize < len && warn) news("warning: longnum truncated");
  if (newsize == 0) {
    news("warning: longnum of length 0 \ndoes not make sense!");
    return false;
  }
  // A fresh block instead of realloc, so that the old bytes can be wiped.
  auto* fresh = static_cast<byte*>(std::malloc(newsize));
  if (fresh == nullptr) {
    news("resize error");
    return false;
  }
  // Shrinking keeps the low newsize bytes, and growing zero-fills the new top bytes. Either way
  // the cached counts stay right, except after a cut below len.
  const std::uint32_t kept = std::min(size, newsize);
  if (kept > 0) std::memcpy(fresh, buf, kept);
  if (newsize > size) {
    std::memset(fresh + kept, 0, newsize - kept);
  } else if (newsize < len) {
    counted = false;  // high bytes were cut off
  }
  // buf is null only after a failed construction; resize then gives such a record its first
  // buffer.
  if (buf != nullptr) {
    secure_wipe(buf, allocation_bytes(size));
    std::free(buf);
  }
  buf = fresh;
  size = newsize;
  // countlen recounts only when the cut above marked the cache stale.
  countlen();
  return true;
}

bool longnumber::resize_checked(std::uint64_t newsize, bool warn) {
  // Callers compute sizes such as len + n + 2 in 64 bits, so a sum past the 32-bit size field is
  // refused here instead of wrapping to a small buffer.
  if (newsize > std::numeric_limits<std::uint32_t>::max()) {
    news("resize error");
    return false;
  }
  return resize(static_cast<std::uint32_t>(newsize), warn);
}

bool longnumber::copynum(const longnumber& source) {
  // Self-copy returns early; otherwise memcpy would get the same buffer as both source and target.
  if (&source == this) return true;
  if (!resize(source.size, false)) return false;
  // The whole buffer is copied, zero bytes above len included, and the cache is taken over as it
  // stands, stale or not.
  std::memcpy(buf, source.buf, size);
  len = source.len;
  counted = source.counted;
  topbit = source.topbit;
  return true;
}

bool longnumber::trimnum() {
  // A forced recount comes first, so the new size rests on the true len. The result keeps one zero
  // byte above the value, which gives size 1 for zero.
  countlen(true);
  return resize_checked(static_cast<std::uint64_t>(len) + 1, false);
}

bool longnumber::clearnum() {
  // The buffer keeps its size; only its bytes and the cache are reset.
  if (size > 0) std::memset(buf, 0, size);
  set_zero_counted();
  return true;
}

void longnumber::swapnum(longnumber& other) {
  // Exchanges buffers and caches without copying or wiping bytes, so nothing here can fail.
  std::swap(size, other.size);
  std::swap(len, other.len);
  std::swap(topbit, other.topbit);
  std::swap(counted, other.counted);
  std::swap(buf, other.buf);
}

void longnumber::fillbytes(byte value) {
  if (size > 0) std::memset(buf, value, size);
  // Any fill value makes the cache stale: 0xff over size 4 gives len 4 at the next count.
  counted = false;
}

std::uint32_t longnumber::lowword() const {
  std::uint32_t word = 0;
  // Bytes are little-endian, so buf = {0x01, 0x02} of size 2 gives 0x0201. Sizes below four
  // contribute only the bytes they have.
  for (std::uint32_t i = std::min<std::uint32_t>(size, 4); i > 0; --i) word = word << 8 | buf[i - 1];
  return word;
}

// Both low bits set means the value is 3 mod 4; a size-0 record answers false.
bool longnumber::lowtwoset() const { return size > 0 && (buf[0] & 3) == 3; }

std::uint32_t longnumber::equalbytes(const longnumber& other) const {
  // Counts equal positions anywhere, not a common prefix, over the smaller of the two sizes.
  std::uint32_t same = 0;
  const std::uint32_t n = std::min(size, other.size);
  for (std::uint32_t i = 0; i < n; ++i) same += buf[i] == other.buf[i] ? 1 : 0;
  return same;
}

void longnumber::countboth(longnumber& other) {
  countlen();
  other.countlen();
}

}  // namespace mites
