// stone_bridgeFrame: the main window, a thin shell of menus and a status bar.
// Each command runs to completion in its handler and reports in message boxes.
#pragma once

#include <wx/frame.h>

class wxMenu;
class wxMenuItem;
class wxStatusBar;

namespace mites {

class stone_bridgeFrame : public wxFrame {
 public:
  stone_bridgeFrame(wxWindow* parent, wxWindowID id);

  wxMenu* algorithm_menu() const { return algorithm_menu_; }

  void OnMenuQuit(wxCommandEvent& event);
  void OnMenuHash(wxCommandEvent& event);
  void OnMenuEncipher(wxCommandEvent& event);
  void OnMenuDecipher(wxCommandEvent& event);
  void OnMenuAbout(wxCommandEvent& event);

 private:
  void build_menu_bar();
  void build_status_bar();

  wxMenu* algorithm_menu_ = nullptr;
  wxMenuItem* hash_item_ = nullptr;
  wxMenuItem* encipher_item_ = nullptr;
  wxMenuItem* decipher_item_ = nullptr;
  wxStatusBar* status_bar_ = nullptr;
};

// The toolkit's version text; the long form adds this platform's tag and the
// character build, e.g. "wxWidgets 3.2.2-Linux-Unicode build".
wxString buildinfo(bool long_form);

}  // namespace mites
