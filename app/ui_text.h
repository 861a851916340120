// The bridge between the core's UTF-8 texts and the toolkit's strings.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

namespace mites {

// Installs the toolkit's message box as the sink of shownews and showmessage,
// and the toolkit's translation lookup as the translator of tr().
void install_toolkit_hooks();

// A literal of the window, looked up for translation at the moment of use.
wxString ui_text(std::string_view literal);

wxString from_utf8(std::string_view text);
std::string to_utf8(const wxString& text);

// The last component of a UTF-8 path, for a box or a progress dialog.
wxString file_name_of(const std::string& path);

}  // namespace mites
