// The translation hook: every user-visible literal passes through tr() at the
// moment it is used. The window installs the toolkit's lookup; everyone else
// gets the identity.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace mites {

using Translator = std::function<std::string(std::string_view)>;

// Installs a translator (an empty one restores the identity) and returns the previous one.
Translator set_translator(Translator translator);

std::string tr(std::string_view text);

// A looked-up template with its marks filled in: each "%s" or "%d" takes the
// next of values, "%N$s" or "%N$d" the Nth (so that a translation can put
// them in another order), "%%" is one "%". The values are put in as they are,
// never read as marks; a mark without its value stays as written.
//   filled(tr("%s cannot be read: %s"), {path, cause})
std::string filled(std::string_view text, std::span<const std::string_view> values);
inline std::string filled(std::string_view text, std::initializer_list<std::string_view> values) {
  return filled(text, std::span<const std::string_view>(values.begin(), values.size()));
}

// Marks a literal for the message catalogs where it is written down, in a
// table, to be looked up with tr() where it is used.
constexpr const char* marked(const char* text) { return text; }

// The gettext domain of the window's and the tool's catalogs.
inline constexpr char catalog_domain[] = "jumping-mites";

// The folder holding <language>/LC_MESSAGES/jumping-mites.mo: "locale" beside
// the running program or one folder above it (the build tree), else the
// share/locale of the prefix it was installed under.
std::string catalog_folder();

// Makes tr() look texts up, with gettext, in the catalog of the language
// LANGUAGE, LC_ALL, LC_MESSAGES or LANG asks for (the tool; the window until
// its toolkit starts). Without a catalog for it every text stays the English
// original.
void install_catalog_translator();

}  // namespace mites
