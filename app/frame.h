// stone_bridgeFrame: the main window, a thin shell of menus and a status bar.
// Each command runs to completion in its handler and reports in message boxes,
// or for several files in one results list.
#pragma once

#include <string>
#include <vector>

#include <wx/frame.h>

#include "app/command_line.h"

class wxMenu;
class wxMenuItem;
class wxStaticText;
class wxStatusBar;

namespace mites {

class stone_bridgeFrame : public wxFrame {
 public:
  stone_bridgeFrame(wxWindow* parent, wxWindowID id);

  wxMenu* algorithm_menu() const { return algorithm_menu_; }
  // The one line the empty frame shows.
  wxStaticText* hint() const { return hint_; }

  void OnMenuQuit(wxCommandEvent& event);
  // The file commands ask for files (one or several) in a chooser that opens
  // in the folder last chosen; several run as open_files runs several files.
  void OnMenuHash(wxCommandEvent& event);
  // Asks for a ".sig" file (or a file with one beside it) and checks the file against it.
  void OnMenuCheck(wxCommandEvent& event);
  void OnMenuEncipher(wxCommandEvent& event);
  void OnMenuDecipher(wxCommandEvent& event);
  void OnMenuAbout(wxCommandEvent& event);

  // Files from the command line or dropped on the frame (full paths), each
  // with the command that fits its name: "_c3" deciphered, ".sig" checked,
  // any other file enciphered or hashed as the user answers (or left out).
  // Every replace question and answer comes first, then the key dialog once
  // for all the files that need a key; leaving it without Ok ends the run
  // before any file is touched. Then the files are worked on in the given
  // order: one file ends in its own outcome box, several (or a folder) in
  // one results list.
  // A key file (".r_exp", ".r_key") is not worked on: a box shows what it
  // holds. After these files, the ".rsg" files are verified and the "_rsa"
  // files deciphered, with a key set of the key folder (app/key_set_commands.h).
  void open_files(const std::vector<std::string>& paths);

  // Files given with a command (from the command line, as the file managers'
  // actions give them): every file runs command, whatever its name says, in
  // the order and with the questions and the one key of open_files. A file
  // checked may be named by itself or by its ".sig" file. Signing and
  // verifying, and deciphering the "_rsa" files given to --decipher, run as
  // app/key_set_commands.h says.
  void run_on_files(FileCommand command, const std::vector<std::string>& paths);

 private:
  void build_menu_bar();
  void build_status_bar();
  void build_hint();

  wxMenu* algorithm_menu_ = nullptr;
  wxMenuItem* hash_item_ = nullptr;
  wxMenuItem* check_item_ = nullptr;
  wxMenuItem* encipher_item_ = nullptr;
  wxMenuItem* decipher_item_ = nullptr;
  wxStatusBar* status_bar_ = nullptr;
  wxStaticText* hint_ = nullptr;
};

// The toolkit's version text; the long form adds this platform's tag and the
// character build, e.g. "wxWidgets 3.2.2-Linux-Unicode build".
wxString buildinfo(bool long_form);

}  // namespace mites
