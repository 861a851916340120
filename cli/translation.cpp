#include "cli/translation.h"

#include <libintl.h>

#include <clocale>
#include <string>

#include "common/translate.h"

namespace mites::cli {

void install_gettext_translator() {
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

}  // namespace mites::cli
