// The public-key layer's start-up object that the frame sets: the default
// seed number holds the build's seed text once the main frame is built.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/settings.h"
#include "gui_test_support.h"
#include "pubkey/seed_pool.h"

namespace mites::gui_test {
namespace {

TEST(Startup, DefaultSeedHoldsTheSeedTextOnceTheFrameIsBuilt) {
  const std::size_t length = std::strlen(settings::default_seed_text);
  ASSERT_EQ(length, 65u);
  EXPECT_EQ(defaultseed.size, length);
  EXPECT_EQ(std::vector<std::uint8_t>(defaultseed.buf, defaultseed.buf + defaultseed.size),
            std::vector<std::uint8_t>(settings::default_seed_text, settings::default_seed_text + length));
}

}  // namespace
}  // namespace mites::gui_test
