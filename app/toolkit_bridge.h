// The bridge between the core's UTF-8 texts and the toolkit's strings.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

namespace mites {

// Installs the toolkit's message box as the sink of shownews and showmessage,
// and the toolkit's translation lookup, with the catalogs, as the translator
// of tr(). The core's captions say how grave a message is: "RED ALERT:" and
// "Grave Problem:" are failures, "News:" warnings, any other a report.
void install_toolkit_hooks();

// Loads the window's catalog (and the toolkit's own) for the user's language
// from folder, as LANG/LC_MESSAGES/jumping-mites.mo; the toolkit's lookup
// then finds the translations. install_toolkit_hooks takes catalog_folder().
void install_catalogs(const std::string& folder);

// How grave a box is: it shows the toolkit's information, warning or error icon.
enum class Severity { information, warning, failure };

// A modal box with one OK button and the icon of severity, centred on the
// screen; text and caption already translated.
void show_box(std::string_view text, std::string_view caption, Severity severity);

// A literal of the window, looked up for translation at the moment of use.
wxString translated(std::string_view literal);

wxString from_utf8(std::string_view text);
std::string to_utf8(const wxString& text);

// The last component of a UTF-8 path, for a box or a progress dialog.
wxString file_name_of(const std::string& path);

}  // namespace mites
