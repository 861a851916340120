// CiDet: the modal dialog that asks for the key of the file cipher. Its Ok
// stores the typed key into keybuf and ends the dialog with wxID_OK; Abort,
// the close box and Escape leave keybuf alone and end it with wxID_CANCEL.
// The caller looks at ShowModal's result: only wxID_OK means a key was given.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace mites {

class CiDet : public wxDialog {
 public:
  // With confirm, the key is typed twice (a key that protects a new file must
  // not hold an unseen typing error): the second row holds "Repeat:" and a
  // second field, and Ok with two different keys stores nothing and keeps the
  // dialog open. Without it, the second row holds two spacers.
  CiDet(wxWindow* parent, wxWindowID id, bool confirm = false);

  wxStaticText* label() const { return label_; }
  wxTextCtrl* key_field() const { return key_field_; }
  wxButton* ok_button() const { return ok_button_; }
  wxButton* abort_button() const { return abort_button_; }
  // Null without confirm.
  wxStaticText* repeat_label() const { return repeat_label_; }
  wxTextCtrl* repeat_field() const { return repeat_field_; }

  void OnOk(wxCommandEvent& event);
  void OnAbort(wxCommandEvent& event);

 private:
  wxTextCtrl* make_key_field(wxWindowID id, const char* name);
  bool keys_differ() const;
  // Ends the modal loop with code, or hides a dialog that was shown without one.
  void finish(int code);

  wxStaticText* label_;
  wxTextCtrl* key_field_;
  wxButton* ok_button_;
  wxButton* abort_button_;
  wxStaticText* repeat_label_ = nullptr;
  wxTextCtrl* repeat_field_ = nullptr;
};

}  // namespace mites
