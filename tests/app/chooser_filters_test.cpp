// The menu commands' file chooser: its caption stays, and it offers a filter
// for the files the command takes beside every file.
#include <memory>
#include <string>

#include <wx/filedlg.h>

#include "app/ids.h"
#include "app/toolkit_bridge.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

// The chooser, cancelled after its caption and filters were kept.
class RecordChooser : public wxExpectModalBase<wxFileDialog, RecordChooser> {
 public:
  std::string caption() const { return *caption_; }
  std::string filters() const { return *filters_; }

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    *caption_ = to_utf8(dialog->GetMessage());
    *filters_ = to_utf8(dialog->GetWildcard());
    return wxID_CANCEL;
  }
  wxString GetDefaultDescription() const override { return "the file chooser, to be read and cancelled"; }

 private:
  std::shared_ptr<std::string> caption_ = std::make_shared<std::string>();
  std::shared_ptr<std::string> filters_ = std::make_shared<std::string>();
};

// "*" and never "*.*": the names without a dot are files too.
TEST_F(FrameTest, EachMenuCommandsChooserFiltersTheFilesItTakes) {
  struct Case {
    wxWindowID command;
    const char* filters;
  };
  for (const Case& test : {Case{ID_MENU_DECIPHER, "Enciphered files (*_c3)|*_c3|All files|*"},
                           Case{ID_MENU_CHECK, "Hash files (*.sig)|*.sig|All files|*"},
                           Case{ID_MENU_ENCIPHER, "*"}, Case{ID_MENU_HASH, "*"}}) {
    SCOPED_TRACE(test.filters);
    const RecordChooser chooser;
    wxTEST_DIALOG(run_command(test.command), chooser);
    EXPECT_EQ(chooser.caption(), "Choose a file to open");
    EXPECT_EQ(chooser.filters(), test.filters);
  }
}

}  // namespace
}  // namespace mites::gui_test
