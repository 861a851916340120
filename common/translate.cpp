#include "common/translate.h"

#include <filesystem>
#include <system_error>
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

std::string catalog_folder() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path folder = program.parent_path();
    for (const fs::path& candidate : {folder / "locale", folder.parent_path() / "locale",
                                      folder.parent_path() / "share" / "locale"}) {
      if (fs::is_directory(candidate, error)) return candidate.string();
    }
  }
  return "/usr/share/locale";
}

std::string tr(std::string_view text) {
  const Translator& translator = current_translator();
  return translator ? translator(text) : std::string(text);
}

}  // namespace mites
