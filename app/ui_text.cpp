/*
 * Connects the core's UTF-8 text hooks to wxWidgets: tr() lookups go through wxGetTranslation,
 * each news report becomes a modal OK box with no severity icon, and strings convert between UTF-8
 * and wxString both ways.
 */
#include "app/ui_text.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "common/news.h"
#include "common/translate.h"

namespace mites {

void install_toolkit_hooks() {
  set_translator([](std::string_view text) { return to_utf8(wxGetTranslation(from_utf8(text))); });
  // No parent window: every report stands on its own, centred.
  set_news_sink([](std::string_view text, std::string_view caption) {
    wxMessageBox(from_utf8(text), from_utf8(caption), wxOK | wxCENTRE);
  });
}

wxString ui_text(std::string_view literal) { return from_utf8(tr(literal)); }

wxString from_utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string to_utf8(const wxString& text) {
  // The buffer is held by name so its bytes stay alive until they are copied, and the explicit
  // length keeps any embedded NUL bytes in the result.
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

wxString file_name_of(const std::string& path) { return wxFileName(from_utf8(path)).GetFullName(); }

}  // namespace mites
