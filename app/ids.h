// Window identifiers of the frame and the key dialog. They are fresh numbers of
// each run, drawn from the toolkit's generator during static initialisation.
#pragma once

#include <wx/defs.h>

namespace mites {

extern const wxWindowID ID_MENU_QUIT;
extern const wxWindowID ID_MENU_HASH;
extern const wxWindowID ID_MENU_ENCIPHER;
extern const wxWindowID ID_MENU_DECIPHER;
extern const wxWindowID ID_MENU_ABOUT;
extern const wxWindowID ID_STATUSBAR1;

extern const wxWindowID ID_STATICTEXT1;
extern const wxWindowID ID_TEXTCTRL1;
extern const wxWindowID ID_BUTTON1;
extern const wxWindowID ID_BUTTON2;
// The key dialog's repeat row, present only when a key is typed twice.
extern const wxWindowID ID_STATICTEXT2;
extern const wxWindowID ID_TEXTCTRL2;
// The frame's check command, added after the hash command.
extern const wxWindowID ID_MENU_CHECK;

}  // namespace mites
