#include "app/key_dialog.h"

#include <algorithm>

#include <string_view>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/contrast.h"
#include "app/ids.h"
#include "app/keybuf.h"
#include "app/toolkit_bridge.h"
#include "common/key_quality.h"
#include "common/news.h"
#include "common/secrets.h"
#include "common/translate.h"
#include "common/wipe.h"

namespace mites {

namespace {

// The fixed colour of a key dialog button, with a label that stays readable
// on it: under a dark theme the theme's light text would not be.
void colour_button(wxButton* button, const wxColour& colour) {
  button->SetBackgroundColour(colour);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  const wxColour label = readable_label(colour, text);
  if (label != text) button->SetForegroundColour(label);
}

const int cell_flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
constexpr int cell_border = 5;
constexpr unsigned long key_field_max_chars = 200;
const wxSize key_field_size(397, 23);
// The fields' width; their height is the one the theme and the display's
// scale ask for once they are shown (never less than key_field_size's).
const wxSize field_width(key_field_size.x, wxDefaultCoord);

// The size the dialog's layout gives control, grown where the theme or the
// display's scale needs more room for what it shows.
void at_least(wxWindow* control, const wxSize& size) {
  const wxSize best = control->GetBestSize();
  control->SetMinSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
}

void add_cell(wxFlexGridSizer* grid, wxWindow* control) { grid->Add(control, 1, cell_flags, cell_border); }

void add_spacer(wxFlexGridSizer* grid) { grid->Add(-1, -1, 1, cell_flags, cell_border); }

// The UTF-8 bytes of a field's text in a buffer of their own (not the
// string's cached conversion), wiped when it goes.
class TypedKey {
 public:
  explicit TypedKey(const wxString& typed) : buffer_(wxConvUTF8.cWC2MB(typed.wc_str(), typed.length(), &length_)) {}
  ~TypedKey() {
    if (converted()) secure_wipe(buffer_.data(), length_);
  }
  TypedKey(const TypedKey&) = delete;
  TypedKey& operator=(const TypedKey&) = delete;

  bool converted() const { return buffer_.data() != nullptr; }
  std::size_t length() const { return length_; }
  std::string_view text() const { return converted() ? std::string_view(buffer_.data(), length_) : std::string_view(); }

 private:
  std::size_t length_ = 0;
  wxCharBuffer buffer_;
};

// The strength line for a key: empty for no key. Weak keys say why it matters
// here: without a slow key derivation a guess costs the attacker next to nothing.
wxString strength_text(std::string_view key) {
  if (key.empty()) return wxString();
  const KeyStrength strength = estimate_key_strength(key);
  const int bits = static_cast<int>(strength.bits);
  switch (strength.verdict) {
    case KeyVerdict::weak:
      return wxString::Format(translated("key strength: weak (about %d bits): it can be guessed; the file format has "
                                      "no slow key derivation"),
                              bits);
    case KeyVerdict::fair:
      return wxString::Format(translated("key strength: fair (about %d bits): a longer key is safer"), bits);
    case KeyVerdict::strong:
      break;
  }
  return wxString::Format(translated("key strength: strong (about %d bits)"), bits);
}

}  // namespace

wxString key_dialog_title(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return wxString::Format(translated("Key for %s"), file_name_of(paths.front()));
  return wxString::Format(translated("Key for %d files"), static_cast<int>(paths.size()));
}

CiDet::CiDet(wxWindow* parent, wxWindowID id, bool confirm)
    : wxDialog(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id") {
  // From the first key on, the window holds a key until it ends.
  keep_process_secret();
  lock_secret_memory(keybuf.data(), keybuf.size());
  auto* grid = new wxFlexGridSizer(0, 3, 0, 0);

  label_ = new wxStaticText(this, ID_STATICTEXT1, translated("Key:"), wxDefaultPosition, wxDefaultSize, 0,
                            "ID_STATICTEXT1");
  add_cell(grid, label_);

  key_field_ = make_key_field(ID_TEXTCTRL1, "ID_TEXTCTRL1");
  key_field_->SetFocus();
  add_cell(grid, key_field_);

  ok_button_ = new wxButton(this, ID_BUTTON1, translated("Ok"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON1");
  colour_button(ok_button_, wxColour(178, 244, 178));
  add_cell(grid, ok_button_);

  if (confirm) {
    repeat_label_ = new wxStaticText(this, ID_STATICTEXT2, translated("Repeat:"), wxDefaultPosition, wxDefaultSize,
                                     0, "ID_STATICTEXT2");
    add_cell(grid, repeat_label_);
    repeat_field_ = make_key_field(ID_TEXTCTRL2, "ID_TEXTCTRL2");
    // Tab goes from the key to its repetition, then to Ok.
    repeat_field_->MoveAfterInTabOrder(key_field_);
    add_cell(grid, repeat_field_);
  } else {
    add_spacer(grid);
    add_spacer(grid);
  }

  abort_button_ = new wxButton(this, ID_BUTTON2, translated("Abort"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "ID_BUTTON2");
  at_least(abort_button_, wxSize(50, 24));
  colour_button(abort_button_, wxColour(247, 164, 164));
  add_cell(grid, abort_button_);

  // Under the fields, in their column: why Ok was refused.
  add_spacer(grid);
  refusal_line_ = make_line("refusal", 2);
  add_cell(grid, refusal_line_);
  add_spacer(grid);
  if (confirm) add_confirm_rows(grid);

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
  key_field_->Bind(wxEVT_TEXT, &CiDet::on_key_edited, this);
  if (confirm) {
    repeat_field_->Bind(wxEVT_TEXT, &CiDet::on_key_edited, this);
    generate_button_->Bind(wxEVT_BUTTON, &CiDet::OnGenerate, this);
  }
}

// Masked, so that no one looking at the screen reads the key; empty, so that
// no key is taken that the user did not type or generate.
wxTextCtrl* CiDet::make_key_field(wxWindowID id, const char* name) {
  auto* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD,
                               wxDefaultValidator, name);
  field->SetMinSize(field_width);
  field->SetMaxLength(key_field_max_chars);
  return field;
}

// A text of the fields' width with room for lines lines, so that the dialog
// keeps its size whatever the text says.
wxStaticText* CiDet::make_line(const char* name, int lines) {
  auto* line = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE, name);
  line->SetMinSize(wxSize(key_field_size.x, lines * line->GetCharHeight()));
  return line;
}

// The strength line with Generate beside it, and under it the generated key in
// clear, selectable for copying, shown only once a key is generated.
void CiDet::add_confirm_rows(wxFlexGridSizer* grid) {
  add_spacer(grid);
  strength_line_ = make_line("strength", 3);
  add_cell(grid, strength_line_);
  generate_button_ = new wxButton(this, wxID_ANY, translated("Generate"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "generate");
  add_cell(grid, generate_button_);

  add_spacer(grid);
  generated_field_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_READONLY, wxDefaultValidator, "generated");
  generated_field_->SetMinSize(field_width);
  generated_field_->Hide();
  add_cell(grid, generated_field_);
  add_spacer(grid);
}

bool CiDet::keys_differ() const {
  return repeat_field_ != nullptr && key_field_->GetValue() != repeat_field_->GetValue();
}

void CiDet::refuse(const std::string& why) {
  refusal_line_->SetLabel(from_utf8(why));
  refusal_line_->Wrap(key_field_size.x);
  key_field_->SetFocus();
}

// Typing makes an earlier refusal moot, and a generated key that was shown is
// no longer the one in the fields.
void CiDet::on_key_edited(wxCommandEvent& event) {
  event.Skip();
  refusal_line_->SetLabel(wxEmptyString);
  forget_generated_key();
  show_strength();
}

void CiDet::show_strength() {
  if (strength_line_ == nullptr) return;
  const TypedKey key(key_field_->GetValue());
  strength_line_->SetLabel(strength_text(key.text()));
  strength_line_->Wrap(key_field_size.x);
}

void CiDet::forget_generated_key() {
  if (generated_field_ == nullptr || !generated_field_->IsShown()) return;
  generated_field_->Clear();
  generated_field_->Hide();
  GetSizer()->SetSizeHints(this);
}

void CiDet::finish(int code) {
  if (generated_field_ != nullptr) generated_field_->Clear();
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
  const TypedKey key(key_field_->GetValue());
  if (key.converted() && key.length() == 0) {
    refuse(tr(empty_key_refusal));
    return;
  }
  // Every copy of the program knows the built-in keys: they protect no new file.
  if (repeat_field_ != nullptr && is_built_in_key(key.text())) {
    refuse(tr(built_in_key_refusal));
    return;
  }
  if (!key.converted() || !store_key(key.text())) {
    // keybuf holds at most keybuf_size - 1 key bytes; the dialog stays open for a shorter key.
    shownews(to_utf8(wxString::Format(translated("The key is too long: it needs %zu bytes in UTF-8, "
                                              "but at most %zu fit. Please type a shorter key."),
                                      key.length(), keybuf_size - 1)));
    return;
  }
  finish(wxID_OK);
}

void CiDet::OnAbort(wxCommandEvent&) { finish(wxID_CANCEL); }

// The key goes into both fields (masked) and, once, into the read-only field
// in clear, so that the user can copy it; it is kept nowhere else.
void CiDet::OnGenerate(wxCommandEvent&) {
  const SecretBytes generated = generate_key();
  if (generated.empty()) {
    refuse(tr("no key could be generated: the operating system gave no random bytes"));
    return;
  }
  const wxString key = from_utf8({reinterpret_cast<const char*>(generated.data()), generated.size()});
  key_field_->ChangeValue(key);
  repeat_field_->ChangeValue(key);
  generated_field_->ChangeValue(key);
  refusal_line_->SetLabel(wxEmptyString);
  show_strength();
  generated_field_->Show();
  GetSizer()->SetSizeHints(this);
  generated_field_->SetFocus();
  generated_field_->SelectAll();
}

}  // namespace mites
