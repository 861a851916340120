#include "common/translate.h"

#include <libintl.h>

#include <clocale>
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

std::string filled(std::string_view text, std::span<const std::string_view> values) {
  std::string result;
  result.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%' || at + 1 == text.size()) {
      result.push_back(text[at]);
      continue;
    }
    if (text[at + 1] == '%') {
      result.push_back('%');
      ++at;
      continue;
    }
    // "%N$" (N of one or two digits) names the value; without it the mark takes the next one.
    std::size_t end = at + 1;
    std::size_t number = 0;
    while (end < text.size() && end < at + 3 && text[end] >= '0' && text[end] <= '9') {
      number = number * 10 + static_cast<std::size_t>(text[end] - '0');
      ++end;
    }
    const bool numbered = end > at + 1 && end < text.size() && text[end] == '$' && number > 0;
    if (numbered) {
      ++end;
    } else {
      end = at + 1;
    }
    const std::size_t index = numbered ? number - 1 : next;
    if (end < text.size() && (text[end] == 's' || text[end] == 'd') && index < values.size()) {
      result.append(values[index]);
      if (!numbered) ++next;
      at = end;
    } else {
      result.push_back('%');
    }
  }
  return result;
}

void install_catalog_translator() {
  // Only the messages follow the user's locale: numbers, character classes
  // and everything the file formats hold stay as the C locale has them. The
  // catalogs are read as UTF-8 whatever the character set of the locale.
  if (std::setlocale(LC_MESSAGES, "") == nullptr) return;
  bindtextdomain(catalog_domain, catalog_folder().c_str());
  bind_textdomain_codeset(catalog_domain, "UTF-8");
  set_translator([](std::string_view text) {
    // The empty original would look up the catalog's header.
    if (text.empty()) return std::string();
    const std::string original(text);
    return std::string(dgettext(catalog_domain, original.c_str()));
  });
}

}  // namespace mites
