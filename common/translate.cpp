#include "common/translate.h"

#include <utility>

namespace mites {

namespace {
Translator& current_translator() {
  static Translator translator;
  return translator;
}
}  // namespace

Translator set_translator(Translator translator) {
  return std::exchange(current_translator(), std::move(translator));
}

std::string tr(std::string_view text) {
  const Translator& translator = current_translator();
  return translator ? translator(text) : std::string(text);
}

}  // namespace mites
