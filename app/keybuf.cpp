#include "app/keybuf.h"

#include <algorithm>
#include <cstring>

#include "common/settings.h"

namespace mites {

namespace {

constexpr std::array<char, keybuf_size> initial_keybuf() {
  static_assert(sizeof(settings::initial_key) <= keybuf_size, "the initial key must fit the key buffer");
  std::array<char, keybuf_size> buffer{};
  std::copy(std::begin(settings::initial_key), std::end(settings::initial_key), buffer.begin());
  return buffer;
}

}  // namespace

constinit std::array<char, keybuf_size> keybuf = initial_keybuf();

bool store_key(std::string_view key) {
  if (key.size() >= keybuf.size()) return false;
  std::copy(key.begin(), key.end(), keybuf.begin());
  keybuf[key.size()] = '\0';
  return true;
}

std::string_view stored_key() { return {keybuf.data(), ::strnlen(keybuf.data(), keybuf.size())}; }

}  // namespace mites
