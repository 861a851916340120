// The key dialog: layout, and what Ok, Enter, Abort and the close box leave in keybuf.
#include <cstring>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ids.h"
#include "app/ui_text.h"
#include "common/settings.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

const int cell_flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

std::string keybuf_bytes(std::size_t count) { return std::string(keybuf.data(), count); }

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

using KeyDialogTest = FrameTest;

TEST_F(KeyDialogTest, DialogHasTheNameStyleAndTwoRowsOfThreeCells) {
  CiDet dialog(frame_, wxID_ANY);
  EXPECT_EQ(dialog.GetTitle(), "");
  EXPECT_EQ(dialog.GetName(), "id");
  EXPECT_EQ(dialog.GetParent(), frame_.get());
  // The toolkit adds keyboard navigation between the controls of every dialog.
  EXPECT_EQ(dialog.GetWindowStyleFlag() & ~wxTAB_TRAVERSAL, static_cast<long>(wxDEFAULT_DIALOG_STYLE));

  auto* grid = dynamic_cast<wxFlexGridSizer*>(dialog.GetSizer());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetCols(), 3);
  EXPECT_EQ(grid->GetRows(), 0);
  EXPECT_EQ(grid->GetVGap(), 0);
  EXPECT_EQ(grid->GetHGap(), 0);

  const std::vector<wxWindow*> cells = {dialog.label(), dialog.key_field(), dialog.ok_button(),
                                        nullptr,        nullptr,            dialog.abort_button()};
  ASSERT_EQ(grid->GetItemCount(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(i + 1));
    const wxSizerItem* item = grid->GetItem(i);
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_EQ(item->GetFlag(), cell_flags);
    EXPECT_EQ(item->GetBorder(), 5);
    if (cells[i] == nullptr) {
      EXPECT_TRUE(item->IsSpacer());
      EXPECT_EQ(item->GetMinSize(), wxSize(-1, -1));
    } else {
      EXPECT_EQ(item->GetWindow(), cells[i]);
    }
  }
  // Fitted to the grid, and never smaller than that.
  EXPECT_EQ(dialog.GetMinSize(), dialog.GetSize());
}

TEST_F(KeyDialogTest, ControlsCarryTheirIdentifiersNamesTextsSizesAndColours) {
  CiDet dialog(frame_, wxID_ANY);
  struct Control {
    wxWindow* window;
    wxWindowID id;
    const char* name;
  };
  for (const Control& control : {Control{dialog.label(), ID_STATICTEXT1, "ID_STATICTEXT1"},
                                 Control{dialog.key_field(), ID_TEXTCTRL1, "ID_TEXTCTRL1"},
                                 Control{dialog.ok_button(), ID_BUTTON1, "ID_BUTTON1"},
                                 Control{dialog.abort_button(), ID_BUTTON2, "ID_BUTTON2"}}) {
    SCOPED_TRACE(control.name);
    EXPECT_EQ(control.window->GetId(), control.id);
    EXPECT_EQ(control.window->GetName(), control.name);
    EXPECT_EQ(control.window->GetParent(), &dialog);
  }
  EXPECT_EQ(to_utf8(dialog.label()->GetLabel()), "Key:");
  EXPECT_EQ(to_utf8(dialog.key_field()->GetValue()), settings::default_key_text);
  EXPECT_EQ(to_utf8(dialog.ok_button()->GetLabel()), "Ok");
  EXPECT_EQ(to_utf8(dialog.abort_button()->GetLabel()), "Abort");

  EXPECT_EQ(dialog.key_field()->GetMinSize(), wxSize(397, 23));
  EXPECT_EQ(dialog.abort_button()->GetMinSize(), wxSize(50, 24));
  EXPECT_FALSE(dialog.key_field()->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_EQ(dialog.ok_button()->GetBackgroundColour(), wxColour(178, 244, 178));
  EXPECT_EQ(dialog.abort_button()->GetBackgroundColour(), wxColour(247, 164, 164));
}

TEST_F(KeyDialogTest, KeyFieldHasTheFocusAndTakesAtMost200Characters) {
  CiDet dialog(frame_, wxID_ANY);
  dialog.Show();
  EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == dialog.key_field(); }, std::chrono::seconds(3)));
  dialog.key_field()->Clear();
  dialog.key_field()->WriteText(wxString('k', 200));
  EXPECT_EQ(dialog.key_field()->GetValue().length(), 200u);
  dialog.key_field()->WriteText("x");
  EXPECT_EQ(dialog.key_field()->GetValue(), wxString('k', 200));
}

struct StoredKeyCase {
  const char* name;
  std::optional<std::string> typed;  // none: Ok without editing
  std::string stored;                // the key bytes before the terminator
};

TEST_F(KeyDialogTest, OkStoresTheTypedKeyAsUtf8WithATerminatorAndKeepsTheBytesBehindIt) {
  const std::vector<StoredKeyCase> cases = {
      {"unedited field", std::nullopt, settings::default_key_text},
      {"ten ASCII letters", "abcdefghij", "abcdefghij"},
      {"small e with acute accent", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"199 bytes, the longest that fits", repeated("\xC3\xA9", 99) + "x", repeated("\xC3\xA9", 99) + "x"},
      {"empty field", "", ""},
  };
  for (const StoredKeyCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A longer earlier key shows which bytes the new one leaves alone.
    keybuf.fill('#');
    CiDet dialog(frame_, wxID_ANY);
    answer_key_dialog(dialog, KeyAction::ok_button, test.typed);
    EXPECT_EQ(keybuf_bytes(test.stored.size() + 1), test.stored + '\0');
    if (test.stored.size() + 1 < keybuf.size()) {
      EXPECT_EQ(keybuf[test.stored.size() + 1], '#');
    }
  }
}

TEST_F(KeyDialogTest, EnterEventOfTheKeyFieldStoresTheKey) {
  CiDet dialog(frame_, wxID_ANY);
  answer_key_dialog(dialog, KeyAction::enter_key_event, "by enter");
  EXPECT_EQ(keybuf_bytes(9), std::string("by enter") + '\0');
}

TEST_F(KeyDialogTest, PressingEnterInTheKeyFieldStoresTheKeyAndClosesTheDialog) {
  CiDet dialog(frame_, wxID_ANY);
  dialog.Show();
  dialog.Raise();
  ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == dialog.key_field(); }, std::chrono::seconds(3)));
  wxUIActionSimulator simulator;
  simulator.MouseMove(dialog.key_field()->GetScreenRect().GetPosition() + wxPoint(5, 5));
  pump_events(std::chrono::milliseconds(100));
  dialog.key_field()->SelectAll();
  simulator.Text("typed");
  simulator.Char(WXK_RETURN);
  EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(5)));
  EXPECT_EQ(keybuf_bytes(6), std::string("typed") + '\0');
}

TEST_F(KeyDialogTest, AbortAndTheCloseBoxLeaveTheKeyBufferAsItWas) {
  store_key("previous key");
  const auto before = keybuf;
  for (KeyAction action : {KeyAction::abort_button, KeyAction::close_box}) {
    CiDet dialog(frame_, wxID_ANY);
    dialog.Show();
    answer_key_dialog(dialog, action, "never stored");
    EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(3)));
    EXPECT_EQ(keybuf, before);
  }
}

TEST_F(KeyDialogTest, KeyTooLongForTheKeyBufferIsRefusedAndTheDialogStaysOpen) {
  const std::vector<std::string> too_long = {repeated("k", 200), repeated("\xC3\xA9", 100),
                                             repeated("\xE2\x82\xAC", 67)};
  for (const std::string& key : too_long) {
    SCOPED_TRACE(std::to_string(key.size()) + " bytes");
    store_key("previous key");
    const auto before = keybuf;
    CiDet dialog(frame_, wxID_ANY);
    dialog.Show();
    const std::string message = "The key is too long: it needs " + std::to_string(key.size()) +
                                " bytes in UTF-8, but at most 199 fit. Please type a shorter key.";
    wxTEST_DIALOG(answer_key_dialog(dialog, KeyAction::ok_button, key), ExpectMessage(message, "News:"));
    pump_events(std::chrono::milliseconds(50));
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(keybuf, before);

    answer_key_dialog(dialog, KeyAction::ok_button, "short");
    EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(3)));
    EXPECT_EQ(keybuf_bytes(6), std::string("short") + '\0');
  }
}

}  // namespace
}  // namespace mites::gui_test
