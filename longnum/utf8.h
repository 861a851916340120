// Code points of UTF-8 texts, for the conversions that work per character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mites::longnum_detail {

// Stands for a byte that does not start a well-formed sequence.
inline constexpr char32_t invalid_code_point = 0xfffd;

// The characters of a text; every byte of a malformed sequence counts as one
// character invalid_code_point.
std::vector<char32_t> code_points(std::string_view text);

// The byte lengths of the characters of a text, in the same sense.
std::vector<std::size_t> character_lengths(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace mites::longnum_detail
