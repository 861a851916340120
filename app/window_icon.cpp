#include "app/window_icon.h"

#include <wx/artprov.h>
#include <wx/log.h>
#include <wx/toplevel.h>

namespace mites {

namespace {

// The sizes of the icon the package installs.
constexpr int icon_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

// Size by size: the toolkit's bundle of a missing icon holds invalid icons.
wxIconBundle themed_icons(const wxString& name) {
  // The theme's lookup may log a missing icon; a missing icon is no news to the user.
  const wxLogNull quiet;
  wxIconBundle icons;
  for (const int size : icon_sizes) {
    const wxIcon icon = wxArtProvider::GetIcon(name, wxART_FRAME_ICON, wxSize(size, size));
    if (icon.IsOk()) icons.AddIcon(icon);
  }
  return icons;
}

void use_themed_icon(wxTopLevelWindow* window, const wxString& name) {
  const wxIconBundle icons = themed_icons(name);
  if (!icons.IsEmpty()) window->SetIcons(icons);
}

}  // namespace mites
