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

}  // namespace mites
