// The key dialog: layout in its two forms, masked fields, what Ok, Enter,
// Abort, the close box and Escape leave in keybuf and return to the command,
// the keys it refuses, the strength line and Generate.
#include <algorithm>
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
#include "app/toolkit_bridge.h"
#include "common/key_quality.h"
#include "common/settings.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

const int cell_flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
const std::string differ_message = "The two keys differ: please type the key again.";
const std::string empty_refusal = "The key is empty: please enter a key.";
const std::string built_in_refusal = "this key is built into every copy of the program; choose your own";

std::string keybuf_bytes(std::size_t count) { return std::string(keybuf.data(), count); }

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Shows the dialog with its key field focused and the pointer over it, so
// that simulated keystrokes reach the field; false when it never got the focus.
bool show_with_key_field_focused(CiDet& dialog) {
  dialog.Show();
  dialog.Raise();
  if (!pump_until([&] { return wxWindow::FindFocus() == dialog.key_field(); }, std::chrono::seconds(3))) return false;
  wxUIActionSimulator simulator;
  simulator.MouseMove(dialog.key_field()->GetScreenRect().GetPosition() + wxPoint(5, 5));
  pump_events(std::chrono::milliseconds(100));
  return true;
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

TEST_F(KeyDialogTest, DialogHasTheNameStyleAndRowsOfThreeCells) {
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

    // The second row: "Repeat:" and its field when the key is typed twice, two
    // spacers otherwise. Under them, in the fields' column, the refusal line;
    // when the key is typed twice, the strength line with Generate, and the
    // generated key.
    std::vector<wxWindow*> cells = {dialog.label(),        dialog.key_field(),    dialog.ok_button(),
                                    dialog.repeat_label(), dialog.repeat_field(), dialog.abort_button(),
                                    nullptr,               dialog.refusal_line(), nullptr};
    if (form.confirm) {
      cells.insert(cells.end(), {nullptr, dialog.strength_line(), dialog.generate_button(), nullptr,
                                 dialog.generated_field(), nullptr});
    }
    EXPECT_EQ(dialog.repeat_label() != nullptr, form.confirm);
    EXPECT_EQ(dialog.repeat_field() != nullptr, form.confirm);
    EXPECT_NE(dialog.refusal_line(), nullptr);
    EXPECT_EQ(dialog.strength_line() != nullptr, form.confirm);
    EXPECT_EQ(dialog.generate_button() != nullptr, form.confirm);
    EXPECT_EQ(dialog.generated_field() != nullptr, form.confirm);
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

  EXPECT_EQ(to_utf8(dialog.generate_button()->GetLabel()), "Generate");
  for (wxWindow* added : std::vector<wxWindow*>{dialog.refusal_line(), dialog.strength_line(),
                                                dialog.generate_button(), dialog.generated_field()}) {
    EXPECT_EQ(added->GetParent(), &dialog);
  }
  // The lines say nothing until there is something to say; the generated key
  // is hidden until there is one, and can then be copied but not edited.
  EXPECT_TRUE(dialog.refusal_line()->GetLabel().empty());
  EXPECT_TRUE(dialog.strength_line()->GetLabel().empty());
  EXPECT_FALSE(dialog.generated_field()->IsShown());
  EXPECT_FALSE(dialog.generated_field()->IsEditable());
  EXPECT_FALSE(dialog.generated_field()->HasFlag(wxTE_PASSWORD));

  for (wxTextCtrl* field : key_fields(dialog)) {
    SCOPED_TRACE(field->GetName());
    // Both start empty: no key is taken that the user did not type or generate.
    EXPECT_TRUE(field->IsEmpty());
    // The layout's width of 397; its height is the theme's, never below 23.
    EXPECT_EQ(field->GetMinSize().x, 397);
    EXPECT_GE(field->GetEffectiveMinSize().y, 23);
    EXPECT_FALSE(field->HasFlag(wxTE_PROCESS_ENTER));
  }
  const wxSize abort = dialog.abort_button()->GetMinSize();
  EXPECT_TRUE(abort.x >= 50 && abort.y >= 24 && abort.x >= dialog.abort_button()->GetBestSize().x &&
              abort.y >= dialog.abort_button()->GetBestSize().y)
      << abort.x << "x" << abort.y;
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
  std::string typed;
  std::string stored;  // the key bytes before the terminator
};

TEST_F(KeyDialogTest, OkStoresTheTypedKeyAsUtf8WithATerminatorAndKeepsTheBytesBehindIt) {
  const std::vector<StoredKeyCase> cases = {
      {"ten ASCII letters", "abcdefghij", "abcdefghij"},
      {"small e with acute accent", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"199 bytes, the longest that fits", repeated("\xC3\xA9", 99) + "x", repeated("\xC3\xA9", 99) + "x"},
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
  ASSERT_TRUE(show_with_key_field_focused(dialog));
  wxUIActionSimulator simulator;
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
  ASSERT_TRUE(show_with_key_field_focused(dialog));
  wxUIActionSimulator simulator;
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
      {"Ok, repeat a built-in key", KeyAction::ok_button, "mite key", settings::default_key_text},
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

std::string label_of(const wxStaticText* line) { return to_utf8(line->GetLabel()); }

// The line as the dialog wraps it to the fields' width, as one line again.
std::string unwrapped(const wxStaticText* line) {
  std::string text = label_of(line);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// An empty key protects nothing: Ok and Enter, with the fields left as they
// started or emptied again, are refused with a line in the dialog (no box:
// the guard of FrameTest fails on one) and the dialog waits for a key.
TEST_F(KeyDialogTest, EmptyKeyIsRefusedWithALineAndTheDialogStaysOpen) {
  for (const Form& form : both_forms) {
    for (const KeyAttempt& attempt : {KeyAttempt{KeyAction::ok_button}, KeyAttempt{KeyAction::enter_key_event},
                                      KeyAttempt{KeyAction::ok_button, ""}}) {
      SCOPED_TRACE(std::string(form.name) + ", action " + std::to_string(static_cast<int>(attempt.action)));
      store_key("previous key");
      const auto before = keybuf;
      CiDet dialog(frame_, wxID_ANY, form.confirm);
      dialog.Show();
      dialog.SetReturnCode(0);
      answer_key_dialog(dialog, attempt);
      pump_events(std::chrono::milliseconds(50));
      EXPECT_TRUE(dialog.IsShown());
      EXPECT_EQ(dialog.GetReturnCode(), 0);
      EXPECT_EQ(keybuf, before);
      EXPECT_EQ(unwrapped(dialog.refusal_line()), empty_refusal);

      // Typing clears the line; a key is then taken.
      answer_key_dialog(dialog, {KeyAction::ok_button, "mite key"});
      EXPECT_TRUE(dialog.refusal_line()->GetLabel().empty());
      EXPECT_TRUE(pump_until([&] { return !dialog.IsShown(); }, std::chrono::seconds(3)));
      EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
      EXPECT_EQ(keybuf_bytes(9), std::string("mite key") + '\0');
    }
  }
}

// The keys every copy of the program knows: refused for a new file, taken to
// decipher one that was enciphered under them before.
TEST_F(KeyDialogTest, BuiltInKeysAreRefusedWhenEncipheringAndTakenWhenDeciphering) {
  for (const std::string key : {settings::default_key_text, settings::initial_key}) {
    for (KeyAction action : {KeyAction::ok_button, KeyAction::enter_key_event}) {
      SCOPED_TRACE(key + ", action " + std::to_string(static_cast<int>(action)));
      store_key("previous key");
      const auto before = keybuf;
      CiDet enciphering(frame_, wxID_ANY, true);
      enciphering.Show();
      enciphering.SetReturnCode(0);
      answer_key_dialog(enciphering, action, key);
      pump_events(std::chrono::milliseconds(50));
      EXPECT_TRUE(enciphering.IsShown());
      EXPECT_EQ(enciphering.GetReturnCode(), 0);
      EXPECT_EQ(keybuf, before);
      EXPECT_EQ(unwrapped(enciphering.refusal_line()), built_in_refusal);

      CiDet deciphering(frame_, wxID_ANY, false);
      answer_key_dialog(deciphering, action, key);
      EXPECT_EQ(deciphering.GetReturnCode(), wxID_OK);
      EXPECT_EQ(keybuf_bytes(key.size() + 1), key + '\0');
      EXPECT_TRUE(deciphering.refusal_line()->GetLabel().empty());
    }
  }
}

std::string expected_strength_line(const std::string& key) {
  const KeyStrength strength = estimate_key_strength(key);
  const std::string bits = std::to_string(static_cast<int>(strength.bits));
  switch (strength.verdict) {
    case KeyVerdict::weak:
      return "key strength: weak (about " + bits +
             " bits): it can be guessed; the file format has no slow key derivation";
    case KeyVerdict::fair:
      return "key strength: fair (about " + bits + " bits): a longer key is safer";
    case KeyVerdict::strong:
      break;
  }
  return "key strength: strong (about " + bits + " bits)";
}

// While a new key is typed, the line under the fields says how hard it is to guess.
TEST_F(KeyDialogTest, StrengthLineFollowsTheKeyAsItIsTyped) {
  CiDet dialog(frame_, wxID_ANY, true);
  dialog.Show();
  struct Case {
    std::string key;
    KeyVerdict verdict;
  };
  const std::vector<Case> cases = {{"password1", KeyVerdict::weak},
                                   {"qwerty123", KeyVerdict::weak},
                                   {"rT8#kw2Lz9", KeyVerdict::fair},
                                   {"Vx7#qP2m@Lk9$wR4!nZ8", KeyVerdict::strong}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.key);
    ASSERT_EQ(estimate_key_strength(test.key).verdict, test.verdict);
    dialog.key_field()->Clear();
    dialog.key_field()->WriteText(from_utf8(test.key));
    EXPECT_EQ(unwrapped(dialog.strength_line()), expected_strength_line(test.key));
    EXPECT_NE(label_of(dialog.strength_line()).find(verdict_word(test.verdict)), std::string::npos);
  }
  dialog.key_field()->Clear();
  EXPECT_TRUE(dialog.strength_line()->GetLabel().empty());
  // Every change counts: the line grows with the key as it is typed.
  dialog.key_field()->WriteText("passw");
  const std::string shorter = label_of(dialog.strength_line());
  dialog.key_field()->WriteText("ord1 kettle drum");
  EXPECT_NE(label_of(dialog.strength_line()), shorter);
  EXPECT_EQ(unwrapped(dialog.strength_line()), expected_strength_line("password1 kettle drum"));
}

TEST_F(KeyDialogTest, StrengthLineFollowsRealKeystrokes) {
  CiDet dialog(frame_, wxID_ANY, true);
  ASSERT_TRUE(show_with_key_field_focused(dialog));
  wxUIActionSimulator simulator;
  simulator.Text("qwerty123");
  EXPECT_TRUE(pump_until([&] { return unwrapped(dialog.strength_line()) == expected_strength_line("qwerty123"); },
                         std::chrono::seconds(5)))
      << label_of(dialog.strength_line());
}

void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Generate fills both masked fields with a fresh key and shows it once in
// clear; Ok then takes it.
TEST_F(KeyDialogTest, GenerateFillsBothFieldsAndShowsTheKeyOnce) {
  CiDet dialog(frame_, wxID_ANY, true);
  dialog.Show();
  click(dialog.generate_button());
  const wxString first = dialog.key_field()->GetValue();
  EXPECT_EQ(first.length(), 35u);
  EXPECT_EQ(dialog.repeat_field()->GetValue(), first);
  EXPECT_EQ(dialog.generated_field()->GetValue(), first);
  EXPECT_TRUE(dialog.generated_field()->IsShown());
  EXPECT_FALSE(native_entry_is_masked(dialog.generated_field()));
  for (wxTextCtrl* field : key_fields(dialog)) EXPECT_TRUE(native_entry_is_masked(field));
  EXPECT_FALSE(is_built_in_key(to_utf8(first)));
  EXPECT_EQ(unwrapped(dialog.strength_line()), expected_strength_line(to_utf8(first)));
  EXPECT_EQ(estimate_key_strength(to_utf8(first)).verdict, KeyVerdict::strong);
  // The whole key is selected, ready to be copied.
  long from = 0, to = 0;
  dialog.generated_field()->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 35);

  click(dialog.generate_button());
  const wxString second = dialog.key_field()->GetValue();
  EXPECT_NE(second, first);
  EXPECT_EQ(dialog.repeat_field()->GetValue(), second);
  EXPECT_EQ(dialog.generated_field()->GetValue(), second);

  answer_key_dialog(dialog, KeyAction::ok_button);
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  EXPECT_EQ(keybuf_bytes(36), to_utf8(second) + '\0');
  EXPECT_TRUE(dialog.generated_field()->IsEmpty()) << "the key in clear goes with the dialog";
}

// Once the user edits a field, the key shown is no longer the one to be taken.
TEST_F(KeyDialogTest, EditingAGeneratedKeyHidesItsClearCopy) {
  for (bool edit_repeat : {false, true}) {
    SCOPED_TRACE(edit_repeat ? "repeat edited" : "key edited");
    CiDet dialog(frame_, wxID_ANY, true);
    dialog.Show();
    click(dialog.generate_button());
    ASSERT_TRUE(dialog.generated_field()->IsShown());
    (edit_repeat ? dialog.repeat_field() : dialog.key_field())->WriteText("x");
    EXPECT_FALSE(dialog.generated_field()->IsShown());
    EXPECT_TRUE(dialog.generated_field()->IsEmpty());
  }
}

}  // namespace
}  // namespace mites::gui_test
