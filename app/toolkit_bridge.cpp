#include "app/toolkit_bridge.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "common/news.h"
#include "common/translate.h"

namespace mites {

namespace {

// The core says nothing of severity but through its captions, looked up
// as the core looked them up.
Severity severity_of(std::string_view caption) {
  if (caption == tr("RED ALERT:") || caption == tr("Grave Problem:")) return Severity::failure;
  if (caption == tr("News:")) return Severity::warning;
  return Severity::information;
}

long icon_of(Severity severity) {
  switch (severity) {
    case Severity::warning:
      return wxICON_WARNING;
    case Severity::failure:
      return wxICON_ERROR;
    case Severity::information:
      break;
  }
  return wxICON_INFORMATION;
}

}  // namespace

void install_catalogs(const std::string& folder) {
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(from_utf8(folder));
  auto* translations = new wxTranslations();
  // The toolkit's default follows LANGUAGE, then LC_ALL, LC_MESSAGES and LANG.
  translations->SetLanguage(wxLANGUAGE_DEFAULT);
  translations->AddStdCatalog();
  translations->AddCatalog(catalog_domain);
  wxTranslations::Set(translations);
}

void install_toolkit_hooks() {
  install_catalogs(catalog_folder());
  set_translator([](std::string_view text) { return to_utf8(wxGetTranslation(from_utf8(text))); });
  set_news_sink([](std::string_view text, std::string_view caption) { show_box(text, caption, severity_of(caption)); });
}

// No parent window: every box stands on its own, centred.
void show_box(std::string_view text, std::string_view caption, Severity severity) {
  wxMessageBox(from_utf8(text), from_utf8(caption), wxOK | wxCENTRE | icon_of(severity));
}

wxString translated(std::string_view literal) { return from_utf8(tr(literal)); }

wxString from_utf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string to_utf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

wxString file_name_of(const std::string& path) { return wxFileName(from_utf8(path)).GetFullName(); }

}  // namespace mites
