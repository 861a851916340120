/*
 * Builds the main window: a File menu, an algorithm menu of four commands, a Help menu, a
 * one-field status bar and a centred hint line. The constructor builds these in that order, then
 * installs a drop target, binds each menu identifier to its handler and finally calls
 * setdefaultseed. Files dropped on the frame are not opened inside the drop callback; their paths
 * are queued to open_files on the event loop. buildinfo and about_text together make the text of
 * the About box.
 */
#include "app/frame.h"

#include <algorithm>

#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/version.h>

#include "app/ids.h"
#include "app/toolkit_bridge.h"
#include "common/news.h"
#include "common/settings.h"
#include "common/translate.h"
#include "pubkey/seed_pool.h"

namespace mites {

namespace {

// Chosen at compile time by the toolkit's platform macros; the first branch that matches wins, and
// "-Unix" covers every other platform.
constexpr const char* platform_tag() {
#if defined(__WXMSW__)
  return "-Windows";
#elif defined(__WXOSX__)
  return "-Mac";
#elif defined(__LINUX__)
  return "-Linux";
#else
  return "-Unix";
#endif
}

// The %s in the translated text takes settings::version.
wxString about_text() {
  return wxString::Format(translated("Jumping Mites %s\n"
                                  "Enciphers a file into a copy beside it (its name followed by \"_c3\"), "
                                  "deciphers such a copy back with the same key, and writes the "
                                  "65-byte \"hashing mites\" hash of a file into a \".sig\" file.\n"
                                  "Its cipher and its hash are its own design."),
                          settings::version);
}

// Files dropped on the frame. They are worked on once the drop has ended, so
// that the boxes and dialogs they bring do not hold up the drag source.
class FileDrop : public wxFileDropTarget {
 public:
  explicit FileDrop(stone_bridgeFrame* frame) : frame_(frame) {}

  // The drop position is ignored. Each name is converted to UTF-8 before the toolkit's array goes
  // away.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(to_utf8(name));
    // paths is captured by value, so the queued call owns its copy. Returning true at once lets
    // the drag source finish before any box opens.
    frame_->CallAfter([frame = frame_, paths] { frame->open_files(paths); });
    return true;
  }

 private:
  stone_bridgeFrame* frame_;
};

}  // namespace

wxString buildinfo(bool long_form) {
  wxString info = wxVERSION_STRING;
  if (long_form) {
    info << platform_tag() << "-Unicode build";
  }
  return info;
}

stone_bridgeFrame::stone_bridgeFrame(wxWindow* parent, wxWindowID id)
    : wxFrame(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "id") {
  SetTitle(translated("Jumping Mites"));
  build_menu_bar();
  build_status_bar();
  build_hint();
  // The frame takes ownership of the drop target, so it is never deleted here.
  SetDropTarget(new FileDrop(this));

  Bind(wxEVT_MENU, &stone_bridgeFrame::OnMenuQuit, this, ID_MENU_QUIT);
  Bind(wxEVT_MENU, &stone_bridgeFrame::OnMenuHash, this, ID_MENU_HASH);
  Bind(wxEVT_MENU, &stone_bridgeFrame::OnMenuEncipher, this, ID_MENU_ENCIPHER);
  Bind(wxEVT_MENU, &stone_bridgeFrame::OnMenuDecipher, this, ID_MENU_DECIPHER);
  Bind(wxEVT_MENU, &stone_bridgeFrame::OnMenuAbout, this, ID_MENU_ABOUT);
  Bind(wxEVT_MENU, &stone_bridgeFrame::OnMenuCheck, this, ID_MENU_CHECK);

  setdefaultseed();
}

void stone_bridgeFrame::build_menu_bar() {
  auto* menu_bar = new wxMenuBar();

  auto* file_menu = new wxMenu();
  file_menu->Append(new wxMenuItem(file_menu, ID_MENU_QUIT, translated("Quit\tAlt-F4"),
                                   translated("Quit the application"), wxITEM_NORMAL));
  menu_bar->Append(file_menu, translated("&File"));

  algorithm_menu_ = new wxMenu();
  // The four commands in their menu order, each kept in its member.
  struct AlgorithmCommand {
    // A reference to the member pointer, so the assignment in the loop fills hash_item_,
    // check_item_, encipher_item_ and decipher_item_.
    wxMenuItem*& item;
    wxWindowID id;
    const char* label;
  };
  // Labels are only marked here; they are translated when each item is made.
  const AlgorithmCommand commands[] = {{hash_item_, ID_MENU_HASH, marked("hashing mites")},
                                       {check_item_, ID_MENU_CHECK, marked("check hash")},
                                       {encipher_item_, ID_MENU_ENCIPHER, marked("encipher")},
                                       {decipher_item_, ID_MENU_DECIPHER, marked("decipher")}};
  for (const AlgorithmCommand& command : commands) {
    command.item = new wxMenuItem(algorithm_menu_, command.id, translated(command.label), wxEmptyString,
                                  wxITEM_NORMAL);
    algorithm_menu_->Append(command.item);
  }
  menu_bar->Append(algorithm_menu_, translated("Mites_symm_algorithm"));

  auto* help_menu = new wxMenu();
  help_menu->Append(new wxMenuItem(help_menu, ID_MENU_ABOUT, translated("About\tF1"),
                                   translated("Show info about this application"), wxITEM_NORMAL));
  menu_bar->Append(help_menu, translated("Help"));

  SetMenuBar(menu_bar);
}

void stone_bridgeFrame::build_status_bar() {
  status_bar_ = new wxStatusBar(this, ID_STATUSBAR1, 0, "ID_STATUSBAR1");
  // A width of -1 makes the single field take the whole bar.
  const int widths[] = {-1};
  const int styles[] = {wxSB_NORMAL};
  status_bar_->SetFieldsCount(1, widths);
  status_bar_->SetStatusStyles(1, styles);
  SetStatusBar(status_bar_);
}

// A label straight on the frame (no panel), so that a drop anywhere on the
// frame reaches the frame's drop target.
void stone_bridgeFrame::build_hint() {
  hint_ = new wxStaticText(this, wxID_ANY, translated("Drop a file here, or choose a command from the menu"),
                           wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "hint");
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Equal stretch spacers above and below keep the hint centred vertically as the frame is
  // resized.
  column->AddStretchSpacer();
  column->Add(hint_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 20);
  column->AddStretchSpacer();
  SetSizer(column);
  // Room for the line whatever the display's scale.
  const wxSize needed = column->GetMinSize();
  SetMinClientSize(needed);
  const wxSize client = GetClientSize();
  // Grows the client area but never shrinks it. For example, a 300×200 client with a 450×60 need
  // becomes 450×200.
  SetClientSize(wxSize(std::max(client.x, needed.x), std::max(client.y, needed.y)));
}

// Close sends a close event rather than destroying the frame directly.
void stone_bridgeFrame::OnMenuQuit(wxCommandEvent&) { Close(); }

void stone_bridgeFrame::OnMenuAbout(wxCommandEvent&) {
  // The long build line comes first, then the description on the following lines.
  const wxString text = buildinfo(true) + "\n" + about_text();
  showmessage(to_utf8(text), tr("about program:"));
}

}  // namespace mites
