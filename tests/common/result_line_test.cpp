#include <gtest/gtest.h>

#include <string>

#include "common/result_line.h"

namespace mites {
namespace {

// A name that could break a result line comes out on one line, marked by a
// leading backslash; any other name comes out as it went in.
TEST(EscapedName, EscapesWhatCouldPassForAnotherLine) {
  struct Case {
    std::string name;
    std::string printed;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"", ""},
      {"two\nlines", "\\two\\nlines"},
      {"cr\r", "\\cr\\r"},
      {"back\\slash", "\\back\\\\slash"},
      {"a: OK\nb", "\\a: OK\\nb"},
      {std::string("bad\xff\xfe utf-8", 11), std::string("bad\xff\xfe utf-8", 11)},
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const Case& c : cases) EXPECT_EQ(escaped_name(c.name), c.printed) << c.name;
}

}  // namespace
}  // namespace mites
