/*
 * Escapes backslash, line feed and carriage return in one pass, and prefixes a backslash only when
 * something was escaped.
 */
#include "common/result_line.h"

namespace mites {

std::string escaped_name(std::string_view name) {
  std::string escaped;
  escaped.reserve(name.size());
  bool any = false;
  for (char c : name) {
    const char* escape = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    if (escape == nullptr) {
      escaped.push_back(c);
      continue;
    }
    escaped += escape;
    any = true;
  }
  // A name with nothing to escape comes back unchanged.
  return any ? "\\" + escaped : escaped;
}

}  // namespace mites
