// How a file's name stands at the front of a result line ("NAME: OK"), for
// the tools that print one line a file and for the scripts that read them.
#pragma once

#include <string>
#include <string_view>

namespace mites {

// name with each backslash, line feed and carriage return written as "\\",
// "\n" and "\r", and a backslash in front when any was, as checksum tools
// print names: no name can pass for another line or for the result of another
// file. Any other byte (invalid UTF-8 included) passes unchanged.
std::string escaped_name(std::string_view name);

}  // namespace mites
