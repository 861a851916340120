// Driving the real window in tests: a modal-dialog hook that reports through
// GoogleTest, expectations for the dialogs the window shows, and event pumping.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define wxTEST_DIALOG_HOOK_CLASS mites::gui_test::GtestModalHook
#include <wx/testing.h>

#include <wx/eventfilter.h>
#include <wx/weakref.h>

#include "app/frame.h"
#include "app/key_dialog.h"
#include "app/keybuf.h"
#include "app/results_list.h"

namespace mites::gui_test {

// Unexpected or missing dialogs become test failures; an unexpected dialog is
// cancelled instead of being shown, so a failing test never waits for a user.
class GtestModalHook : public wxTestingModalHook {
 public:
  GtestModalHook(const char* file, int line, const char* function);

 protected:
  int Enter(wxDialog* dialog) override;
  void ReportFailure(const wxString& message) override;

 private:
  const char* file_;
  int line_;
};

// Lets the toolkit handle its events for the given time.
void pump_events(std::chrono::milliseconds duration);
// Pumps until done() holds or the timeout passes; returns done().
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// keybuf as it was when the program started, before any test touched it.
const std::array<char, keybuf_size>& startup_keybuf();
void restore_startup_keybuf();

// The open-file chooser: answers with existing files, after checking the
// chooser's message and wildcard and that it lets several files be chosen.
// Several files must be all that the chooser shows in their folder.
class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
 public:
  explicit ChooseFile(std::string path) : paths_{std::move(path)} {}
  explicit ChooseFile(std::vector<std::string> paths) : paths_(std::move(paths)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

 private:
  std::vector<std::string> paths_;
};

// The open-file chooser, cancelled; with opens_in, it must open in that folder.
class CancelChooser : public wxExpectModalBase<wxFileDialog, CancelChooser> {
 public:
  explicit CancelChooser(std::string opens_in = {}) : opens_in_(std::move(opens_in)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;
  wxString GetDefaultDescription() const override { return "the file chooser, to be cancelled"; }

 private:
  std::string opens_in_;
};

// A message box with exactly this text, caption and icon (wxICON_INFORMATION,
// wxICON_WARNING or wxICON_ERROR) and one OK button.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(std::string text, std::string caption, long icon)
      : text_(std::move(text)), caption_(std::move(caption)), icon_(icon) {}
  bool was_shown() const { return *shown_; }
  // The same expectation, doing action while the box is up (as another
  // program could, while the user reads it).
  ExpectMessage meanwhile(std::function<void()> action) const {
    ExpectMessage copy = *this;
    copy.meanwhile_ = std::move(action);
    return copy;
  }

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

 private:
  std::string text_;
  std::string caption_;
  long icon_;
  std::shared_ptr<bool> shown_ = std::make_shared<bool>(false);
  std::function<void()> meanwhile_;
};

enum class KeyAction { ok_button, enter_key_event, abort_button, close_box, escape_key };

// One answer to the key dialog: the key typed into the key field (none: left
// as it is), the one typed into the repeat field where there is one (none:
// the same as the key field's) and the way the dialog is left.
struct KeyAttempt {
  KeyAction action;
  std::optional<std::string> typed = std::nullopt;
  std::optional<std::string> repeat = std::nullopt;
};

// The key dialog: checks that its fields start empty,
// answers it with each attempt in turn (an attempt the dialog refuses, such as
// two different keys, is followed by the next one) and returns the code the
// dialog ended itself with. A dialog that is still open after the last
// attempt is a failure.
class AnswerKeyDialog : public wxExpectModalBase<CiDet, AnswerKeyDialog> {
 public:
  explicit AnswerKeyDialog(KeyAction action, std::optional<std::string> typed = std::nullopt,
                           std::optional<std::string> repeat = std::nullopt)
      : attempts_{{action, std::move(typed), std::move(repeat)}} {}
  explicit AnswerKeyDialog(std::vector<KeyAttempt> attempts) : attempts_(std::move(attempts)) {}

  // Whether the dialog that was answered had the repeat row.
  bool had_repeat_row() const { return *had_repeat_row_; }
  // The same expectation, doing action while the dialog is up, before it is answered.
  AnswerKeyDialog meanwhile(std::function<void()> action) const {
    AnswerKeyDialog copy = *this;
    copy.meanwhile_ = std::move(action);
    return copy;
  }

 protected:
  int OnInvoked(CiDet* dialog) const override;
  wxString GetDefaultDescription() const override { return "the key dialog"; }

 private:
  std::vector<KeyAttempt> attempts_;
  std::shared_ptr<bool> had_repeat_row_ = std::make_shared<bool>(false);
  std::function<void()> meanwhile_;
};

// The question before an existing output is replaced: a Yes / No box with
// this text and caption, No the default; answered with yes or no.
class AnswerReplace : public wxExpectModalBase<wxMessageDialog, AnswerReplace> {
 public:
  AnswerReplace(std::string text, std::string caption, bool yes)
      : text_(std::move(text)), caption_(std::move(caption)), yes_(yes) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

 private:
  std::string text_;
  std::string caption_;
  bool yes_;
};

// The question for a dropped file whose name does not say what to do: a box
// with the buttons "encipher", "hashing mites" and Cancel, answered with one of them.
enum class EncipherOrHash { encipher, hash, cancel };

class AnswerEncipherOrHash : public wxExpectModalBase<wxMessageDialog, AnswerEncipherOrHash> {
 public:
  AnswerEncipherOrHash(std::string path, EncipherOrHash answer) : path_(std::move(path)), answer_(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

 private:
  std::string path_;
  EncipherOrHash answer_;
};

// The results list of a batch: records the rows its list control shows (each
// row's columns joined by " | ") and, when asked, presses its Copy button and
// records what the clipboard then holds; then closes it.
class ExpectResults : public wxExpectModalBase<ResultsDialog, ExpectResults> {
 public:
  explicit ExpectResults(bool press_copy = false) : press_copy_(press_copy) {}
  const std::vector<std::string>& shown_rows() const { return *shown_rows_; }
  const std::string& title() const { return *title_; }
  const std::string& clipboard() const { return *clipboard_; }

 protected:
  int OnInvoked(ResultsDialog* dialog) const override;
  wxString GetDefaultDescription() const override { return "the results list"; }

 private:
  bool press_copy_;
  std::shared_ptr<std::vector<std::string>> shown_rows_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::string> title_ = std::make_shared<std::string>();
  std::shared_ptr<std::string> clipboard_ = std::make_shared<std::string>();
};

// What a shell command printed on its standard output, and how it ended
// (exited: false when it did not end by exit, or could not be started).
struct ShellRun {
  std::string output;
  bool exited = false;
  int status = -1;
};
ShellRun run_shell(const std::string& command);

// A row of the results list as ExpectResults records it.
std::string listed(const std::string& file, const std::string& outcome, const std::string& written = "",
                   const std::string& cause = "");

// An outcome box's text: the outcome word, then on its own line the file written.
std::string written(const std::string& word, const std::string& path);
// A failure box's text: the failure word, then on its own line the file and the cause.
std::string failed(const std::string& word, const std::string& path, const std::string& cause);

// Dialogs expected in order, for a sequence that a table of cases decides.
using DialogSequence = std::vector<std::shared_ptr<const wxModalExpectation>>;

template <class... Expectations>
DialogSequence dialogs(const Expectations&... expected) {
  return {std::make_shared<Expectations>(expected)...};
}

// Runs code with exactly these dialogs expected, as wxTEST_DIALOG does.
void run_with_dialogs(const std::function<void()>& code, const DialogSequence& expected);

// A fresh main frame for each test, keybuf as the program started with it,
// and a guard that fails the test on any dialog no expectation asked for.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Chooses a menu command, as the menu bar or its accelerator does.
  void run_command(wxWindowID id);

  wxWeakRef<stone_bridgeFrame> frame_;

 private:
  GtestModalHook unexpected_dialogs_{__FILE__, __LINE__, "FrameTest"};
};

// Watches for the progress dialog of long work; optionally presses its
// Cancel button once the work has made some progress.
class ProgressDialogWatcher : public wxEventFilter {
 public:
  explicit ProgressDialogWatcher(bool press_cancel);
  ~ProgressDialogWatcher() override;
  ProgressDialogWatcher(const ProgressDialogWatcher&) = delete;
  ProgressDialogWatcher& operator=(const ProgressDialogWatcher&) = delete;

  int FilterEvent(wxEvent& event) override;

  bool seen() const { return seen_; }
  bool cancel_pressed() const { return cancel_pressed_; }
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }

 private:
  bool press_cancel_;
  bool seen_ = false;
  bool cancel_pressed_ = false;
  std::string title_;
  std::string message_;
};

// Types text into the key dialog's fields and leaves it the given way, as a user would.
void answer_key_dialog(CiDet& dialog, const KeyAttempt& attempt);
void answer_key_dialog(CiDet& dialog, KeyAction action, const std::optional<std::string>& typed = std::nullopt);

// Enciphers path into path + "_c3" with the core, without the window and
// without its messages.
void encipher_with_core(const std::string& path, const std::string& key);

}  // namespace mites::gui_test
