/*
 * Implements the shared helpers of the window tests: a modal hook that reports to GoogleTest,
 * event pumping, an expectation class for each kind of dialog the frame shows, and the FrameTest
 * fixture. When the hook intercepts a dialog, it calls that expectation's OnInvoked, which checks
 * the dialog's text and style with EXPECT_ macros. OnInvoked keeps what it saw in storage shared
 * through shared_ptr, so the test's own copy can read it later, and returns the code the dialog
 * ends with. Each fixture restores keybuf from the copy taken at static initialisation before it
 * builds a new frame, so no test sees a key left by an earlier one.
 */
#include "gui_test_support.h"

#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/evtloop.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ids.h"
#include "app/toolkit_bridge.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "common/translate.h"

namespace mites::gui_test {

namespace {

// Copied during static initialisation: keybuf is constant-initialised, so
// this sees it exactly as the program starts with it.
const std::array<char, keybuf_size> keybuf_at_startup = keybuf;

}  // namespace

// Keeps the file and line so that failures point at the place where the hook was made.
GtestModalHook::GtestModalHook(const char* file, int line, const char* function)
    : wxTestingModalHook(file, line, function), file_(file), line_(line) {}

// For a modal hook, wxID_NONE means the dialog goes on to show modally and wait for a user.
// Turning it into wxID_CANCEL ends such a dialog at once.
int GtestModalHook::Enter(wxDialog* dialog) {
  const int result = wxTestingModalHook::Enter(dialog);
  return result == wxID_NONE ? wxID_CANCEL : result;
}

// The failure is non-fatal, so the test goes on and later dialogs are still checked.
void GtestModalHook::ReportFailure(const wxString& message) {
  ADD_FAILURE_AT(file_, line_) << to_utf8(message);
}

// Each pass yields to the active loop for every event category, runs pending handlers, then runs
// idle handling (which also deletes windows whose Destroy was deferred), then sleeps 5 ms. Because
// it is a do-while, even a zero duration pumps once.
void pump_events(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  do {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

// done is checked again after the deadline, so a condition met during the last pump still counts
// as success.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < end) pump_events(std::chrono::milliseconds(10));
  return done();
}

const std::array<char, keybuf_size>& startup_keybuf() { return keybuf_at_startup; }

void restore_startup_keybuf() { keybuf = keybuf_at_startup; }

namespace {

// Checks that every open-file chooser must pass: the translated message, a last filter that
// matches every file, open rather than save mode, and multiple selection.
void expect_open_file_chooser(const wxFileDialog* dialog) {
  // As looked up: a test may install a translator of its own.
  EXPECT_EQ(to_utf8(dialog->GetMessage()), tr("Choose a file to open"));
  // Every file, those without a dot in their names included, is the last filter.
  const std::string wildcard = to_utf8(dialog->GetWildcard());
  // A lone "*" is the only filter; otherwise the last "|"-separated pattern must be "*". For
  // example, "Copies|*_c3|All|*" passes.
  EXPECT_TRUE(wildcard == "*" || wildcard.ends_with("|*")) << wildcard;
  EXPECT_FALSE(dialog->HasFlag(wxFD_SAVE));
  EXPECT_TRUE(dialog->HasFlag(wxFD_MULTIPLE));
}

// Sorted, so comparisons do not depend on the order in which the chooser reports its selection.
std::vector<std::string> chosen_paths(const wxFileDialog* dialog) {
  wxArrayString chosen;
  dialog->GetPaths(chosen);
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.push_back(to_utf8(path));
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Selects every file the native chooser shows in its folder, as Ctrl+A
// does; the toolkit has no call of its own for it. (Selecting a file the
// native way replaces what was selected before.)
void select_all(wxFileDialog* dialog) {
  using SelectAll = void (*)(void* chooser);
  // Looked up at run time among the loaded libraries, once per process. If the lookup finds
  // nothing, the ASSERT leaves this helper before any call through null.
  static const auto select = reinterpret_cast<SelectAll>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_select_all"));
  ASSERT_NE(select, nullptr) << "the native chooser's selection is out of reach";
  select(dialog->GetHandle());
}

}  // namespace

// Returning wxID_OK makes the frame read the selection through GetPaths.
int ChooseFile::OnInvoked(wxFileDialog* dialog) const {
  expect_open_file_chooser(dialog);
  // The native chooser takes the path once it has read the folder; several
  // files are then all it shows there.
  dialog->SetPath(from_utf8(paths_.front()));
  // Waiting for exactly the first path shows that the folder has been read before select_all runs.
  // With several paths, the sorted list must then equal everything the folder shows.
  EXPECT_TRUE(pump_until([&] { return chosen_paths(dialog) == std::vector<std::string>{paths_.front()}; }))
      << "the chooser did not take " << paths_.front();
  if (paths_.size() > 1) {
    select_all(dialog);
    std::vector<std::string> expected = paths_;
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(pump_until([&] { return chosen_paths(dialog) == expected; }))
        << "the chooser holds " << testing::PrintToString(chosen_paths(dialog));
  }
  return wxID_OK;
}

// Names each path, so a failure about this chooser says what it would have answered.
wxString ChooseFile::GetDefaultDescription() const {
  wxString description = "the file chooser, answered with";
  for (const std::string& path : paths_) description << " " << from_utf8(path);
  return description;
}

int CancelChooser::OnInvoked(wxFileDialog* dialog) const {
  expect_open_file_chooser(dialog);
  // An empty opens_in skips the folder check.
  if (!opens_in_.empty()) {
    EXPECT_EQ(to_utf8(dialog->GetDirectory()), opens_in_);
  }
  return wxID_CANCEL;
}

namespace {

// An icon style as a word, for readable failures.
std::string icon_name(long icon) {
  // Works for a single icon flag; 0 means no icon, and any other combination prints its number.
  switch (icon) {
    case wxICON_INFORMATION:
      return "information";
    case wxICON_WARNING:
      return "warning";
    case wxICON_ERROR:
      return "error";
    case wxICON_QUESTION:
      return "question";
    case 0:
      return "no";
    default:
      return "style " + std::to_string(icon);
  }
}

}  // namespace

// Only the button bits and the icon bits are compared, so other style bits do not matter. The
// icons are compared by name, so a failure reads, for example, "warning" against "error".
int ExpectMessage::OnInvoked(wxMessageDialog* dialog) const {
  EXPECT_EQ(to_utf8(dialog->GetMessage()), text_);
  EXPECT_EQ(to_utf8(dialog->GetCaption()), caption_) << "message: " << text_;
  const long buttons = dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxHELP);
  EXPECT_EQ(buttons, wxOK) << "message: " << text_;
  EXPECT_EQ(icon_name(dialog->GetMessageDialogStyle() & wxICON_MASK), icon_name(icon_)) << "message: " << text_;
  *shown_ = true;
  // shown_ is already set when the action runs, and the box is still up until OK is returned.
  if (meanwhile_) meanwhile_();
  return wxID_OK;
}

wxString ExpectMessage::GetDefaultDescription() const {
  return wxString::Format("message box \"%s\" captioned \"%s\" with the %s icon", from_utf8(text_),
                          from_utf8(caption_), icon_name(icon_));
}

// Reads standard output in 4096-byte chunks until fread returns 0. Only a normal exit sets exited
// and status. If popen fails or the command dies by a signal, the result is empty or partial
// output, exited false and status -1.
ShellRun run_shell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), got);
  const int status = pclose(pipe);
  run.exited = status != -1 && WIFEXITED(status);
  if (run.exited) run.status = WEXITSTATUS(status);
  return run;
}

// For example, listed("a.txt", "enciphered") gives "a.txt | enciphered |  | ", which matches a
// four-column row with the last two cells empty.
std::string listed(const std::string& file, const std::string& outcome, const std::string& written,
                   const std::string& cause) {
  return file + " | " + outcome + " | " + written + " | " + cause;
}

// Writes through the shared pointers, so the test's copy still holds the title and rows after the
// dialog is gone.
int ExpectResults::OnInvoked(ResultsDialog* dialog) const {
  *title_ = to_utf8(dialog->GetTitle());
  wxListCtrl* list = dialog->list();
  for (long item = 0; item < list->GetItemCount(); ++item) {
    std::string row;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      if (column > 0) row += " | ";
      row += to_utf8(list->GetItemText(item, column));
    }
    shown_rows_->push_back(row);
  }
  if (press_copy_) {
    // Found by window name and clicked by sending the button event to it directly. If the button
    // is missing, a failure is recorded and the clipboard is not changed by a click.
    wxWindow* copy = dialog->FindWindow(copy_button_name);
    EXPECT_NE(copy, nullptr) << "the results list has a Copy button";
    if (copy != nullptr) {
      wxCommandEvent click(wxEVT_BUTTON, copy->GetId());
      click.SetEventObject(copy);
      copy->ProcessWindowEvent(click);
    }
    wxClipboardLocker locker;
    wxTextDataObject text;
    // Read only if the clipboard opens and holds text; otherwise clipboard_ keeps its previous
    // value, empty at first.
    if (!!locker && wxTheClipboard->GetData(text)) *clipboard_ = to_utf8(text.GetText());
  }
  return wxID_OK;
}

// Expectations are added in sequence order. CheckUnmetExpectations then reports any expected
// dialog that never opened while code ran.
void run_with_dialogs(const std::function<void()>& code, const DialogSequence& expected) {
  GtestModalHook hook(__FILE__, __LINE__, "run_with_dialogs");
  for (const auto& dialog : expected) hook.AddExpectation(*dialog);
  code();
  hook.CheckUnmetExpectations();
}

// keybuf is restored before the frame is built, so the frame starts from the key state the program
// started with.
void FrameTest::SetUp() {
  restore_startup_keybuf();
  frame_ = new stone_bridgeFrame(nullptr, wxID_ANY);
  frame_->Show();
  pump_events(std::chrono::milliseconds(20));
}

void FrameTest::TearDown() {
  // Skipped when a Quit test already destroyed the frame and the weak reference is null. The pump
  // lets deferred destruction finish before the next test.
  if (frame_) frame_->Destroy();
  pump_events(std::chrono::milliseconds(20));
}

// A null frame fails the test and skips only this command, because ASSERT returns from this
// helper. Otherwise the menu event goes straight to the frame's handlers, as a menu or accelerator
// would send it.
void FrameTest::run_command(wxWindowID id) {
  ASSERT_TRUE(frame_);
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(frame_.get());
  frame_->ProcessWindowEvent(command);
}

// Sees every event for as long as it lives, and the destructor removes it. That is why copying is
// deleted.
ProgressDialogWatcher::ProgressDialogWatcher(bool press_cancel) : press_cancel_(press_cancel) {
  wxEvtHandler::AddFilter(this);
}

ProgressDialogWatcher::~ProgressDialogWatcher() { wxEvtHandler::RemoveFilter(this); }

// Only events whose object is a window inside a shown wxGenericProgressDialog matter here. Every
// event is still passed on with Event_Skip. The title and message are taken again on each event,
// so they hold the latest values.
int ProgressDialogWatcher::FilterEvent(wxEvent& event) {
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  auto* dialog = window ? dynamic_cast<wxGenericProgressDialog*>(wxGetTopLevelParent(window)) : nullptr;
  if (dialog == nullptr || !dialog->IsShown()) return Event_Skip;
  seen_ = true;
  title_ = to_utf8(dialog->GetTitle());
  message_ = to_utf8(dialog->GetMessage());
  // Pressed while the dialog handles its events between two updates, as a
  // user's click would be.
  if (press_cancel_ && !cancel_pressed_ && dialog->GetValue() > 0) {
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) {
      cancel_pressed_ = true;
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(cancel);
      cancel->ProcessWindowEvent(click);
    }
  }
  return Event_Skip;
}

// A missing typed value leaves the key field as it is. The repeat field gets repeat if given, else
// typed, so typed "abc" alone fills both fields with "abc", while repeat "abd" gives two different
// keys.
void answer_key_dialog(CiDet& dialog, const KeyAttempt& attempt) {
  if (attempt.typed) {
    dialog.key_field()->Clear();
    dialog.key_field()->WriteText(from_utf8(*attempt.typed));
  }
  if (dialog.repeat_field() != nullptr && (attempt.typed || attempt.repeat)) {
    dialog.repeat_field()->Clear();
    dialog.repeat_field()->WriteText(from_utf8(attempt.repeat ? *attempt.repeat : *attempt.typed));
  }
  switch (attempt.action) {
    case KeyAction::ok_button: {
      wxCommandEvent click(wxEVT_BUTTON, ID_BUTTON1);
      click.SetEventObject(dialog.ok_button());
      dialog.ok_button()->ProcessWindowEvent(click);
      break;
    }
    // Carries the field's current text, as a real Enter would.
    case KeyAction::enter_key_event: {
      wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_TEXTCTRL1);
      enter.SetEventObject(dialog.key_field());
      enter.SetString(dialog.key_field()->GetValue());
      dialog.key_field()->ProcessWindowEvent(enter);
      break;
    }
    case KeyAction::abort_button: {
      wxCommandEvent click(wxEVT_BUTTON, ID_BUTTON2);
      click.SetEventObject(dialog.abort_button());
      dialog.abort_button()->ProcessWindowEvent(click);
      break;
    }
    case KeyAction::close_box:
      // Close sends the same close event as the window's close box.
      dialog.Close();
      break;
    case KeyAction::escape_key: {
      // What a top-level window receives first for a key pressed in any of its controls.
      wxKeyEvent escape(wxEVT_CHAR_HOOK);
      escape.m_keyCode = WXK_ESCAPE;
      escape.SetEventObject(dialog.key_field());
      dialog.ProcessWindowEvent(escape);
      break;
    }
  }
}

void answer_key_dialog(CiDet& dialog, KeyAction action, const std::optional<std::string>& typed) {
  answer_key_dialog(dialog, KeyAttempt{action, typed});
}

// Checks the fields are empty first, then runs meanwhile_, then types. The return code is set to 0
// first, so only a code that the dialog's own handlers set counts as ending it; anything but OK or
// Cancel is a failure and is answered with Cancel.
int AnswerKeyDialog::OnInvoked(CiDet* dialog) const {
  EXPECT_TRUE(dialog->key_field()->IsEmpty()) << "each key dialog starts without a key";
  EXPECT_TRUE(dialog->refusal_line()->GetLabel().empty());
  *had_repeat_row_ = dialog->repeat_field() != nullptr;
  if (dialog->repeat_field() != nullptr) {
    EXPECT_TRUE(dialog->repeat_field()->IsEmpty()) << "the repeat field starts empty too";
  }
  if (meanwhile_) meanwhile_();
  dialog->SetReturnCode(0);
  for (const KeyAttempt& attempt : attempts_) answer_key_dialog(*dialog, attempt);
  const int code = dialog->GetReturnCode();
  EXPECT_TRUE(code == wxID_OK || code == wxID_CANCEL) << "the key dialog did not end itself (code " << code << ")";
  return code == wxID_OK ? wxID_OK : wxID_CANCEL;
}

int AnswerReplace::OnInvoked(wxMessageDialog* dialog) const {
  EXPECT_EQ(to_utf8(dialog->GetMessage()), text_);
  EXPECT_EQ(to_utf8(dialog->GetCaption()), caption_) << "question: " << text_;
  const long style = dialog->GetMessageDialogStyle();
  // Only Yes and No may appear, and No must be the default, so a stray Enter keeps the existing
  // output.
  EXPECT_EQ(style & (wxOK | wxCANCEL | wxYES_NO | wxHELP), wxYES_NO) << "question: " << text_;
  EXPECT_TRUE(style & wxNO_DEFAULT) << "No must be the default: " << text_;
  return yes_ ? wxID_YES : wxID_NO;
}

wxString AnswerReplace::GetDefaultDescription() const {
  return wxString::Format("question \"%s\" captioned \"%s\", answered %s", from_utf8(text_), from_utf8(caption_),
                          yes_ ? "Yes" : "No");
}

// The expected question is the translated template with its "%s" replaced by the path. The Yes and
// No buttons are relabelled "encipher" and "hashing mites"; a cancel answer falls out of the
// switch and returns Cancel.
int AnswerEncipherOrHash::OnInvoked(wxMessageDialog* dialog) const {
  std::string question = tr("What shall be done with %s?");
  question.replace(question.find("%s"), 2, path_);
  EXPECT_EQ(to_utf8(dialog->GetMessage()), question);
  EXPECT_EQ(to_utf8(dialog->GetCaption()), tr("Message:"));
  const long style = dialog->GetMessageDialogStyle();
  EXPECT_EQ(style & (wxOK | wxCANCEL | wxYES_NO | wxHELP), wxYES_NO | wxCANCEL);
  EXPECT_EQ(to_utf8(dialog->GetYesLabel()), tr("encipher"));
  EXPECT_EQ(to_utf8(dialog->GetNoLabel()), tr("hashing mites"));
  switch (answer_) {
    case EncipherOrHash::encipher:
      return wxID_YES;
    case EncipherOrHash::hash:
      return wxID_NO;
    case EncipherOrHash::cancel:
      break;
  }
  return wxID_CANCEL;
}

wxString AnswerEncipherOrHash::GetDefaultDescription() const {
  return "the question what to do with " + from_utf8(path_);
}

// For example, written("enciphered", "a_c3") gives "enciphered\na_c3", and failed adds ": " and
// the cause after the path.
std::string written(const std::string& word, const std::string& path) { return word + "\n" + path; }

std::string failed(const std::string& word, const std::string& path, const std::string& cause) {
  return word + "\n" + path + ": " + cause;
}

// The key goes in as raw bytes, with its size narrowed to std::int32_t. If encfile reports
// failure, the calling test fails.
void encipher_with_core(const std::string& path, const std::string& key) {
  RecordingSink quiet;
  ASSERT_TRUE(encfile(path, reinterpret_cast<const byte*>(key.data()), static_cast<std::int32_t>(key.size()),
                      rounds, mixcount, half, chained));
}

}  // namespace mites::gui_test
