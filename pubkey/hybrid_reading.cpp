#include "pubkey/hybrid_reading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace mites::hybrid_detail {

namespace {

constexpr char header_tag[] = "siz:";
constexpr std::size_t header_tag_length = 4;
constexpr char record_tag[] = "rsa:";
constexpr std::size_t record_tag_length = 4;
// The key record "rsa: m :" that rsaencfile writes is far shorter; a longer
// one is damaged.
constexpr std::size_t longest_record = 64;

}  // namespace

std::optional<byte> ByteSource::peek() {
  if (offset_ == filled_ && !refill()) return std::nullopt;
  return buffer_[offset_];
}

std::optional<byte> ByteSource::next() {
  std::optional<byte> c = peek();
  if (c) ++offset_;
  return c;
}

std::size_t ByteSource::read(byte* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (offset_ == filled_ && !refill()) break;
    const std::size_t take = std::min(size - got, filled_ - offset_);
    std::memcpy(out + got, buffer_.data() + offset_, take);
    offset_ += take;
    got += take;
  }
  return got;
}

bool ByteSource::refill() {
  filled_ = input_.read(buffer_.data(), buffer_.size());
  offset_ = 0;
  return filled_ > 0;
}

std::optional<KeyRecord> read_key_record(ByteSource& source) {
  KeyRecord record;
  auto take = [&]() -> std::optional<byte> {
    if (record.length == longest_record) return std::nullopt;
    std::optional<byte> c = source.next();
    if (c) ++record.length;
    return c;
  };
  auto skip_space = [&] {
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
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    ++digits;
  }
  if (digits == 0 || (negative && value != 0)) return std::nullopt;
  skip_space();
  if (take() != static_cast<byte>(':')) return std::nullopt;
  record.count = static_cast<std::uint32_t>(value);
  return record;
}

std::optional<std::int64_t> parse_header(const byte* block, std::size_t size) {
  if (size < header_tag_length || std::memcmp(block, header_tag, header_tag_length) != 0) return std::nullopt;
  std::size_t i = header_tag_length;
  while (i < size && std::isspace(block[i])) ++i;
  bool negative = false;
  if (i < size && (block[i] == '+' || block[i] == '-')) negative = block[i++] == '-';
  const std::size_t first_digit = i;
  std::int64_t value = 0;
  for (; i < size && std::isdigit(block[i]); ++i) {
    const int digit = block[i] - '0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == first_digit || (negative && value != 0)) return std::nullopt;
  return value;
}

}  // namespace mites::hybrid_detail
