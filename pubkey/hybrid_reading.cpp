/*
 * Parses the key record at the head of a hybrid file from a StreamReader one byte at a time,
 * counting every byte it takes so the caller knows where the protected file-key bytes begin. Every
 * byte goes through one bounded counter, so a damaged record stops after at most longest_record
 * bytes.
 */
#include "pubkey/hybrid_reading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace mites::hybrid_detail {

namespace {

constexpr char record_tag[] = "rsa:";
constexpr std::size_t record_tag_length = 4;
// The key record "rsa: m :" that rsaencfile writes is far shorter; a longer
// one is damaged.
constexpr std::size_t longest_record = 64;

}  // namespace

std::optional<KeyRecord> read_key_record(StreamReader& source) {
  KeyRecord record;
  // take refuses once longest_record bytes are counted, which ends every loop that calls it;
  // length counts only bytes the source actually delivered.
  auto take = [&]() -> std::optional<byte> {
    if (record.length == longest_record) return std::nullopt;
    std::optional<byte> c = source.next();
    if (c) ++record.length;
    return c;
  };
  auto skip_space = [&] {
    // Peeking before taking leaves the first byte that is not white space in the stream for the
    // next step.
    for (std::optional<byte> c = source.peek(); c && std::isspace(*c); c = source.peek()) {
      if (!take()) return;
    }
  };
  for (std::size_t i = 0; i < record_tag_length; ++i) {
    if (take() != static_cast<byte>(record_tag[i])) return std::nullopt;
  }
  skip_space();
  bool negative = false;
  std::optional<byte> c = source.peek();
  if (c && (*c == '+' || *c == '-')) {
    negative = *c == '-';
    take();
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (c = source.peek(); c && std::isdigit(*c); c = source.peek()) {
    if (!take()) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    // Checked after each digit, so value never exceeds 10 * 2^32 + 9 and the uint64 cannot
    // overflow; "4294967296" fails at its tenth digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    ++digits;
  }
  // A sign with no digits, or any negative count, is refused; "-0" passes as zero.
  if (digits == 0 || (negative && value != 0)) return std::nullopt;
  skip_space();
  if (take() != static_cast<byte>(':')) return std::nullopt;
  record.count = static_cast<std::uint32_t>(value);
  return record;
}

}  // namespace mites::hybrid_detail
