// CiDet: the modal dialog that asks for the key of the file cipher. Its Ok
// stores the typed key into keybuf; Abort and the close box leave keybuf alone.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace mites {

class CiDet : public wxDialog {
 public:
  CiDet(wxWindow* parent, wxWindowID id);

  wxStaticText* label() const { return label_; }
  wxTextCtrl* key_field() const { return key_field_; }
  wxButton* ok_button() const { return ok_button_; }
  wxButton* abort_button() const { return abort_button_; }

  void OnOk(wxCommandEvent& event);
  void OnAbort(wxCommandEvent& event);

 private:
  wxStaticText* label_;
  wxTextCtrl* key_field_;
  wxButton* ok_button_;
  wxButton* abort_button_;
};

}  // namespace mites
