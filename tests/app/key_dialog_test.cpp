// The key dialog: layout in its two forms, masked fields, and what Ok, Enter,
// Abort, the close box and Escape leave in keybuf and return to the command.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ids.h"
#include "app/ui_text.h"
#include "common/settings.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

const int cell_flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
const std::string differ_message = "The two keys differ: please type the key again.";

std::string keybuf_bytes(std::size_t count) { return std::string(keybuf.data(), count); }

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The two forms of the dialog: deciphering asks once, enciphering twice.
struct Form {
  const char* name;
  bool confirm;
};
const std::vector<Form> both_forms = {{"key asked once", false}, {"key typed twice", true}};

// The key fields of a dialog, the repeat field where there is one.
std::vector<wxTextCtrl*> key_fields(const CiDet& dialog) {
  std::vector<wxTextCtrl*> fields = {dialog.key_field()};
  if (dialog.repeat_field() != nullptr) fields.push_back(dialog.repeat_field());
  return fields;
}

// Whether the toolkit's native entry hides what is typed (GTK draws a masked
// entry with its invisible character). The style flag alone is not enough:
// GTK masks only a field that was created masked.
bool native_entry_is_masked(wxTextCtrl* field) {
  using GetVisibility = int (*)(void*);
  auto* get_visibility = reinterpret_cast<GetVisibility>(dlsym(RTLD_DEFAULT, "gtk_entry_get_visibility"));
  EXPECT_NE(get_visibility, nullptr) << "the toolkit is not drawn by GTK";
  return get_visibility != nullptr && get_visibility(field->GetHandle()) == 0;
}

using KeyDialogTest = FrameTest;

TEST_F(KeyDialogTest, DialogHasTheNameStyleAndTwoRowsOfThreeCells) {
  for (const Form& form : both_forms) {
    SCOPED_TRACE(form.name);
    CiDet dialog(frame_, wxID_ANY, form.confirm);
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

    // The second row: "Repeat:" and its field when the key is typed twice, two spacers otherwise.
    const std::vector<wxWindow*> cells = {dialog.label(),        dialog.key_field(),    dialog.ok_button(),
                                          dialog.repeat_label(), dialog.repeat_field(), dialog.abort_button()};
    EXPECT_EQ(dialog.repeat_label() != nullptr, form.confirm);
    EXPECT_EQ(dialog.repeat_field() != nullptr, form.confirm);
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
}

TEST_F(KeyDialogTest, ControlsCarryTheirIdentifiersNamesTextsSizesAndColours) {
  CiDet dialog(frame_, wxID_ANY, true);
  struct Control {
    wxWindow* window;
    wxWindowID id;
    const char* name;
  };
  for (const Control& control : {Control{dialog.label(), ID_STATICTEXT1, "ID_STATICTEXT1"},
                                 Control{dialog.key_field(), ID_TEXTCTRL1, "ID_TEXTCTRL1"},
                                 Control{dialog.ok_button(), ID_BUTTON1, "ID_BUTTON1"},
                                 Control{dialog.abort_button(), ID_BUTTON2, "ID_BUTTON2"},
                                 Control{dialog.repeat_label(), ID_STATICTEXT2, "ID_STATICTEXT2"},
                                 Control{dialog.repeat_field(), ID_TEXTCTRL2, "ID_TEXTCTRL2"}}) {
    SCOPED_TRACE(control.name);
    ASSERT_NE(control.window, nullptr);
    EXPECT_EQ(control.window->GetId(), control.id);
    EXPECT_EQ(control.window->GetName(), control.name);
    EXPECT_EQ(control.window->GetParent(), &dialog);
  }
  EXPECT_EQ(to_utf8(dialog.label()->GetLabel()), "Key:");
  EXPECT_EQ(to_utf8(dialog.ok_button()->GetLabel()), "Ok");
  EXPECT_EQ(to_utf8(dialog.repeat_label()->GetLabel()), "Repeat:");
  EXPECT_EQ(to_utf8(dialog.abort_button()->GetLabel()), "Abort");

  for (wxTextCtrl* field : key_fields(dialog)) {
    SCOPED_TRACE(field->GetName());
    // Both start from the default key text, so that Ok without editing takes it.
    EXPECT_EQ(to_utf8(field->GetValue()), settings::default_key_text);
    EXPECT_EQ(field->GetMinSize(), wxSize(397, 23));
    EXPECT_FALSE(field->HasFlag(wxTE_PROCESS_ENTER));
  }
  EXPECT_EQ(dialog.abort_button()->GetMinSize(), wxSize(50, 24));
  EXPECT_EQ(dialog.ok_button()->GetBackgroundColour(), wxColour(178, 244, 178));
  EXPECT_EQ(dialog.abort_button()->GetBackgroundColour(), wxColour(247, 164, 164));
}

// From the key dialog on, the window holds a key: it may no longer be
// dumped or read by other processes of its user, and its core limit is zero.
TEST_F(KeyDialogTest, FromTheKeyDialogOnTheProcessMakesNoCoreDump) {
  CiDet dialog(frame_, wxID_ANY, false);
  EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, 0u);
}

TEST_F(KeyDialogTest, EveryKeyFieldIsMasked) {
  for (const Form& form : both_forms) {
    SCOPED_TRACE(form.name);
    CiDet dialog(frame_, wxID_ANY, form.confirm);
    dialog.Show();
    for (wxTextCtrl* field : key_fields(dialog)) {
      SCOPED_TRACE(field->GetName());
      EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD));
      EXPECT_TRUE(native_entry_is_masked(field));
    }
  }
}

TEST_F(KeyDialogTest, KeyFieldHasTheFocusAndEveryKeyFieldTakesAtMost200Characters) {
  for (const Form& form : both_forms) {
    SCOPED_TRACE(form.name);
    CiDet dialog(frame_, wxID_ANY, form.confirm);
    dialog.Show();
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == dialog.key_field(); }, std::chrono::seconds(3)));
    for (wxTextCtrl* field : key_fields(dialog)) {
      SCOPED_TRACE(field->GetName());
      field->Clear();
      field->WriteText(wxString('k', 200));
      EXPECT_EQ(field->GetValue().length(), 200u);
      field->WriteText("x");
      EXPECT_EQ(field->GetValue(), wxString('k', 200));
    }
  }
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
  for (const Form& form : both_forms) {
    for (const StoredKeyCase& test : cases) {
      SCOPED_TRACE(std::string(form.name) + ", " + test.name);
      // A longer earlier key shows which bytes the new one leaves alone.
      keybuf.fill('#');
      CiDet dialog(frame_, wxID_ANY, form.confirm);
      // Typed the same into both fields where there are two.
      answer_key_dialog(dialog, KeyAction::ok_button, test.typed);
      EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
      EXPECT_EQ(keybuf_bytes(test.stored.size() + 1), test.stored + '\0');
      if (test.stored.size() + 1 < keybuf.size()) {
        EXPECT_EQ(keybuf[test.stored.size() + 1], '#');
      }
    }
  }
}

TEST_F(KeyDialogTest, EnterEventOfEitherKeyFieldTakesTheKey) {
  CiDet once(frame_, wxID_ANY);
  answer_key_dialog(once, KeyAction::enter_key_event, "by enter");
  EXPECT_EQ(once.GetReturnCode(), wxID_OK);
  EXPECT_EQ(keybuf_bytes(9), std::string("by enter") + '\0');

  CiDet twice(frame_, wxID_ANY, true);
  twice.key_field()->ChangeValue("from repeat");
  twice.repeat_field()->ChangeValue("from repeat");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_TEXTCTRL2);
  enter.SetEventObject(twice.repeat_field());
  twice.repeat_field()->ProcessWindowEvent(enter);
  EXPECT_EQ(twice.GetReturnCode(), wxID_OK);
  EXPECT_EQ(keybuf_bytes(12), std::string("from repeat") + '\0');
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
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  EXPECT_EQ(keybuf_bytes(6), std::string("typed") + '\0');
}

TEST_F(KeyDialogTest, PressingEscapeClosesTheDialogAndLeavesTheKeyBufferAsItWas) {
  store_key("previous key");
  const auto before = keybuf;
  CiDet dialog(frame_, wxID_ANY, true);
  dialog.Show();
  dialog.Raise();
  ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == dialog.key_field(); }, std::chrono::seconds(3)));
  wxUIActionSimulator simulator;
  simulator.MouseMove(dialog.key_field()->GetScreenRect().GetPosition() + wxPoint(5, 5));
  pump_events(std::chrono::milliseconds(100));
  simulator.Text("typed");
  simulator.Char(WXK_ESCAPE);
  EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(5)));
  EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(keybuf, before);
}

TEST_F(KeyDialogTest, AbortTheCloseBoxAndEscapeLeaveTheKeyBufferAsItWas) {
  store_key("previous key");
  const auto before = keybuf;
  for (const Form& form : both_forms) {
    for (KeyAction action : {KeyAction::abort_button, KeyAction::close_box, KeyAction::escape_key}) {
      SCOPED_TRACE(std::string(form.name) + ", action " + std::to_string(static_cast<int>(action)));
      CiDet dialog(frame_, wxID_ANY, form.confirm);
      dialog.Show();
      answer_key_dialog(dialog, action, "never stored");
      EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(3)));
      EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
      EXPECT_EQ(keybuf, before);
    }
  }
}

// Without the test hook, ShowModal runs its own loop: the dialog's result is
// what the command sees.
TEST(KeyDialogModal, ShowModalSaysOkOnlyForOk) {
  const std::vector<std::pair<KeyAction, int>> cases = {
      {KeyAction::ok_button, wxID_OK},         {KeyAction::enter_key_event, wxID_OK},
      {KeyAction::abort_button, wxID_CANCEL},  {KeyAction::close_box, wxID_CANCEL},
      {KeyAction::escape_key, wxID_CANCEL},
  };
  for (const Form& form : both_forms) {
    for (const auto& [action, expected] : cases) {
      SCOPED_TRACE(std::string(form.name) + ", action " + std::to_string(static_cast<int>(action)));
      CiDet dialog(wxTheApp->GetTopWindow(), wxID_ANY, form.confirm);
      dialog.CallAfter([&dialog, action = action] { answer_key_dialog(dialog, action, "modal key"); });
      // A dialog that ignores the answer would wait for a user: end it after a while.
      wxTimer stuck;
      stuck.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
      });
      stuck.StartOnce(10000);
      EXPECT_EQ(dialog.ShowModal(), expected);
    }
  }
  restore_startup_keybuf();
}

TEST_F(KeyDialogTest, DifferingKeysAreRefusedAndBothFieldsAreTypedAgain) {
  struct Case {
    const char* name;
    KeyAction action;
    std::string typed;
    std::string repeat;
  };
  const std::vector<Case> cases = {
      {"Ok, one letter differs", KeyAction::ok_button, "mite key", "mite kay"},
      {"Enter, repeat longer", KeyAction::enter_key_event, "mite", "mite key"},
      {"Ok, repeat empty", KeyAction::ok_button, "mite key", ""},
      {"Ok, key edited, repeat left as it was", KeyAction::ok_button, "mite key", settings::default_key_text},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    store_key("previous key");
    const auto before = keybuf;
    CiDet dialog(frame_, wxID_ANY, true);
    dialog.Show();
    wxTEST_DIALOG(answer_key_dialog(dialog, {test.action, test.typed, test.repeat}),
                  ExpectMessage(differ_message, "News:", wxICON_WARNING));
    pump_events(std::chrono::milliseconds(50));
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(keybuf, before);
    EXPECT_TRUE(dialog.key_field()->IsEmpty());
    EXPECT_TRUE(dialog.repeat_field()->IsEmpty());

    answer_key_dialog(dialog, {KeyAction::ok_button, "agreed", "agreed"});
    EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(3)));
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(keybuf_bytes(7), std::string("agreed") + '\0');
  }
}

TEST_F(KeyDialogTest, KeyTooLongForTheKeyBufferIsRefusedAndTheDialogStaysOpen) {
  const std::vector<std::string> too_long = {repeated("k", 200), repeated("\xC3\xA9", 100),
                                             repeated("\xE2\x82\xAC", 67)};
  for (const Form& form : both_forms) {
    for (const std::string& key : too_long) {
      SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(key.size()) + " bytes");
      store_key("previous key");
      const auto before = keybuf;
      CiDet dialog(frame_, wxID_ANY, form.confirm);
      dialog.Show();
      const std::string message = "The key is too long: it needs " + std::to_string(key.size()) +
                                  " bytes in UTF-8, but at most 199 fit. Please type a shorter key.";
      wxTEST_DIALOG(answer_key_dialog(dialog, KeyAction::ok_button, key),
                    ExpectMessage(message, "News:", wxICON_WARNING));
      pump_events(std::chrono::milliseconds(50));
      EXPECT_TRUE(dialog.IsShown());
      EXPECT_EQ(keybuf, before);

      answer_key_dialog(dialog, KeyAction::ok_button, "short");
      EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(3)));
      EXPECT_EQ(keybuf_bytes(6), std::string("short") + '\0');
    }
  }
}

}  // namespace
}  // namespace mites::gui_test
