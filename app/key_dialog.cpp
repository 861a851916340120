#include "app/key_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ids.h"
#include "app/keybuf.h"
#include "app/ui_text.h"
#include "common/news.h"
#include "common/secrets.h"
#include "common/settings.h"
#include "common/translate.h"
#include "common/wipe.h"

namespace mites {

namespace {

const int cell_flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
constexpr int cell_border = 5;
constexpr unsigned long key_field_max_chars = 200;

void add_cell(wxFlexGridSizer* grid, wxWindow* control) { grid->Add(control, 1, cell_flags, cell_border); }

}  // namespace

CiDet::CiDet(wxWindow* parent, wxWindowID id, bool confirm)
    : wxDialog(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id") {
  // From the first key on, the window holds a key until it ends.
  keep_process_secret();
  lock_secret_memory(keybuf.data(), keybuf.size());
  auto* grid = new wxFlexGridSizer(0, 3, 0, 0);

  label_ = new wxStaticText(this, ID_STATICTEXT1, ui_text("Key:"), wxDefaultPosition, wxDefaultSize, 0,
                            "ID_STATICTEXT1");
  add_cell(grid, label_);

  key_field_ = make_key_field(ID_TEXTCTRL1, "ID_TEXTCTRL1");
  key_field_->SetFocus();
  add_cell(grid, key_field_);

  ok_button_ = new wxButton(this, ID_BUTTON1, ui_text("Ok"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON1");
  ok_button_->SetBackgroundColour(wxColour(178, 244, 178));
  add_cell(grid, ok_button_);

  if (confirm) {
    repeat_label_ = new wxStaticText(this, ID_STATICTEXT2, ui_text("Repeat:"), wxDefaultPosition, wxDefaultSize,
                                     0, "ID_STATICTEXT2");
    add_cell(grid, repeat_label_);
    repeat_field_ = make_key_field(ID_TEXTCTRL2, "ID_TEXTCTRL2");
    // Tab goes from the key to its repetition, then to Ok.
    repeat_field_->MoveAfterInTabOrder(key_field_);
    add_cell(grid, repeat_field_);
  } else {
    grid->Add(-1, -1, 1, cell_flags, cell_border);
    grid->Add(-1, -1, 1, cell_flags, cell_border);
  }

  abort_button_ = new wxButton(this, ID_BUTTON2, ui_text("Abort"), wxDefaultPosition, wxSize(50, 24), 0,
                               wxDefaultValidator, "ID_BUTTON2");
  abort_button_->SetBackgroundColour(wxColour(247, 164, 164));
  add_cell(grid, abort_button_);

  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  // The fields do not claim the Enter key; as the dialog's default item the
  // Ok button receives it, and a field that does send Enter reaches OnOk too.
  ok_button_->SetDefault();
  // Escape "clicks" Abort, and the close box takes Abort's path, so that
  // every way out but Ok ends the dialog with wxID_CANCEL.
  SetEscapeId(ID_BUTTON2);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(wxID_CANCEL); });
  Bind(wxEVT_TEXT_ENTER, &CiDet::OnOk, this, ID_TEXTCTRL1);
  if (confirm) Bind(wxEVT_TEXT_ENTER, &CiDet::OnOk, this, ID_TEXTCTRL2);
  Bind(wxEVT_BUTTON, &CiDet::OnOk, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &CiDet::OnAbort, this, ID_BUTTON2);
}

// Masked, so that no one looking at the screen reads the key.
wxTextCtrl* CiDet::make_key_field(wxWindowID id, const char* name) {
  auto* field = new wxTextCtrl(this, id, ui_text(settings::default_key_text), wxDefaultPosition, wxSize(397, 23),
                               wxTE_PASSWORD, wxDefaultValidator, name);
  field->SetMaxLength(key_field_max_chars);
  return field;
}

bool CiDet::keys_differ() const {
  return repeat_field_ != nullptr && key_field_->GetValue() != repeat_field_->GetValue();
}

void CiDet::finish(int code) {
  SetReturnCode(code);
  EndDialog(code);
}

void CiDet::OnOk(wxCommandEvent&) {
  if (keys_differ()) {
    // Neither can be read back on the screen, so both are typed anew.
    shownews(tr("The two keys differ: please type the key again."));
    key_field_->Clear();
    repeat_field_->Clear();
    key_field_->SetFocus();
    return;
  }
  // A buffer of its own (not the string's cached conversion), so that it can be wiped.
  const wxString typed = key_field_->GetValue();
  std::size_t length = 0;
  wxCharBuffer key = wxConvUTF8.cWC2MB(typed.wc_str(), typed.length(), &length);
  const bool stored = key.data() != nullptr && store_key({key.data(), length});
  if (key.data() != nullptr) secure_wipe(key.data(), length);
  if (!stored) {
    // keybuf holds at most keybuf_size - 1 key bytes; the dialog stays open for a shorter key.
    shownews(to_utf8(wxString::Format(ui_text("The key is too long: it needs %zu bytes in UTF-8, "
                                              "but at most %zu fit. Please type a shorter key."),
                                      length, keybuf_size - 1)));
    return;
  }
  finish(wxID_OK);
}

void CiDet::OnAbort(wxCommandEvent&) { finish(wxID_CANCEL); }

}  // namespace mites
