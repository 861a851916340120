// CiDet: the modal dialog that asks for the key of the file cipher. Its Ok
// stores the typed key into keybuf and ends the dialog with wxID_OK; Abort,
// the close box and Escape leave keybuf alone and end it with wxID_CANCEL.
// The caller looks at ShowModal's result: only wxID_OK means a key was given.
//
// The fields start empty: Ok with an empty key is refused with a line under
// the fields, and the dialog stays open.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

namespace mites {

class CiDet : public wxDialog {
 public:
  // With confirm, the key protects a new file. It is typed twice (a key that
  // protects a new file must not hold an unseen typing error): the second row
  // holds "Repeat:" and a second field, and Ok with two different keys stores
  // nothing and keeps the dialog open. A key built into the program is
  // refused; a line under the fields tells the key's strength while it is
  // typed; and Generate fills both fields with a fresh key and shows it once
  // in clear. Without confirm, the second row holds two spacers.
  CiDet(wxWindow* parent, wxWindowID id, bool confirm = false);

  wxStaticText* label() const { return label_; }
  wxTextCtrl* key_field() const { return key_field_; }
  wxButton* ok_button() const { return ok_button_; }
  wxButton* abort_button() const { return abort_button_; }
  // Null without confirm.
  wxStaticText* repeat_label() const { return repeat_label_; }
  wxTextCtrl* repeat_field() const { return repeat_field_; }
  // Why Ok was refused; empty until it is.
  wxStaticText* refusal_line() const { return refusal_line_; }
  // Null without confirm.
  wxStaticText* strength_line() const { return strength_line_; }
  wxButton* generate_button() const { return generate_button_; }
  // Read-only and unmasked, hidden until Generate.
  wxTextCtrl* generated_field() const { return generated_field_; }

  void OnOk(wxCommandEvent& event);
  void OnAbort(wxCommandEvent& event);
  void OnGenerate(wxCommandEvent& event);

 private:
  wxTextCtrl* make_key_field(wxWindowID id, const char* name);
  wxStaticText* make_line(const char* name, int lines);
  void add_confirm_rows(wxFlexGridSizer* grid);
  bool keys_differ() const;
  void refuse(const std::string& why);
  void on_key_edited(wxCommandEvent& event);
  void show_strength();
  void forget_generated_key();
  // Ends the modal loop with code, or hides a dialog that was shown without one.
  void finish(int code);

  wxStaticText* label_;
  wxTextCtrl* key_field_;
  wxButton* ok_button_;
  wxButton* abort_button_;
  wxStaticText* repeat_label_ = nullptr;
  wxTextCtrl* repeat_field_ = nullptr;
  wxStaticText* refusal_line_ = nullptr;
  wxStaticText* strength_line_ = nullptr;
  wxButton* generate_button_ = nullptr;
  wxTextCtrl* generated_field_ = nullptr;
};

// The dialog's title for the files the key is asked for: "Key for NAME" for
// one (its name without the folder), "Key for N files" for more.
wxString key_dialog_title(const std::vector<std::string>& paths);

}  // namespace mites
