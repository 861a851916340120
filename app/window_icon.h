// The window's icon, taken from the desktop's icon theme by the name the
// desktop entry gives, so that the title bar, the task switcher and the
// entry show the same picture.
#pragma once

#include <wx/iconbndl.h>

class wxTopLevelWindow;

namespace mites {

// Every size the icon theme has of the icon name; empty, without a message,
// when the theme has none (a build run before the package is installed).
wxIconBundle themed_icons(const wxString& name);

// Gives window the themed icons of name where there are any, else leaves it
// the toolkit's default.
void use_themed_icon(wxTopLevelWindow* window, const wxString& name);

}  // namespace mites
