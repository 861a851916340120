// The tool's lines in the user's language, from the gettext catalogs.
#pragma once

namespace mites::cli {

// Makes tr() look texts up in the catalog of the language LANGUAGE, LC_ALL,
// LC_MESSAGES or LANG asks for. Without a catalog for it every text stays
// the English original.
void install_gettext_translator();

}  // namespace mites::cli
