/*
 * Decodes UTF-8 text into code points and byte lengths, and encodes single code points back.
 * decode_one reads one character at a position and reports how many bytes it took. code_points and
 * character_lengths both walk the text with it, so their outputs line up entry for entry.
 */
#include "longnum/utf8.h"

namespace mites::longnum_detail {

namespace {

struct Decoded {
  // length is the number of bytes consumed. Every malformed start consumes exactly one, so
  // decoding resumes at the very next byte.
  char32_t code_point;
  std::size_t length;
};

// The character starting at text[i]; a malformed sequence yields one invalid byte.
Decoded decode_one(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  // The lead's top bits give the length: 110xxxxx means two bytes, 1110xxxx three and 11110xxx
  // four. A continuation byte, or any lead from 0xf8 up, lands in the else branch.
  if ((lead & 0xe0) == 0xc0) {
    length = 2, value = lead & 0x1f, smallest = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, value = lead & 0x0f, smallest = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {invalid_code_point, 1};
  }
  // A sequence cut off by the end of the text is malformed.
  if (i + length > text.size()) return {invalid_code_point, 1};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xc0) != 0x80) return {invalid_code_point, 1};
    value = value << 6 | (next & 0x3f);
  }
  // Overlong forms, surrogates and values beyond Unicode are malformed.
  if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
    return {invalid_code_point, 1};
  }
  return {value, length};
}

}  // namespace

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  // Each character uses at least one byte, so the byte count bounds the number of points.
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded one = decode_one(text, i);
    points.push_back(one.code_point);
    i += one.length;
  }
  return points;
}

std::vector<std::size_t> character_lengths(std::string_view text) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = decode_one(text, i).length;
    lengths.push_back(length);
    i += length;
  }
  return lengths;
}

void append_utf8(std::string& out, char32_t c) {
  // Picks the form by range alone, with no further checks. U+00E9 gives 0xc0 | 3 = 0xc3 and then
  // 0x80 | 0x29 = 0xa9.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

}  // namespace mites::longnum_detail
