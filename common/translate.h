// The translation hook: every user-visible literal passes through tr() at the
// moment it is used. The window installs the toolkit's lookup; everyone else
// gets the identity.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mites {

using Translator = std::function<std::string(std::string_view)>;

// Installs a translator (an empty one restores the identity) and returns the previous one.
Translator set_translator(Translator translator);

std::string tr(std::string_view text);

// Marks a literal for the message catalogs where it is written down, in a
// table, to be looked up with tr() where it is used.
constexpr const char* marked(const char* text) { return text; }

// The gettext domain of the window's and the tool's catalogs.
inline constexpr char catalog_domain[] = "jumping-mites";

// The folder holding <language>/LC_MESSAGES/jumping-mites.mo: "locale" beside
// the running program or one folder above it (the build tree), else the
// share/locale of the prefix it was installed under.
std::string catalog_folder();

}  // namespace mites
