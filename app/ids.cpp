#include "app/ids.h"

#include <wx/utils.h>

namespace mites {

// All in one translation unit, and the declarators of one declaration are
// initialised in their order, so they are drawn in this order: the frame's
// six, then the key dialog's four, then the two of its repeat row, then the
// check command's.
const wxWindowID ID_MENU_QUIT = wxNewId(), ID_MENU_HASH = wxNewId(), ID_MENU_ENCIPHER = wxNewId(),
                 ID_MENU_DECIPHER = wxNewId(), ID_MENU_ABOUT = wxNewId(), ID_STATUSBAR1 = wxNewId();
const wxWindowID ID_STATICTEXT1 = wxNewId(), ID_TEXTCTRL1 = wxNewId(), ID_BUTTON1 = wxNewId(),
                 ID_BUTTON2 = wxNewId();
const wxWindowID ID_STATICTEXT2 = wxNewId(), ID_TEXTCTRL2 = wxNewId();
const wxWindowID ID_MENU_CHECK = wxNewId();

}  // namespace mites
