// The frame's file commands: gather the files, the answers and the key, call
// the core, show the outcome. A menu command works on one chosen file; files
// from the command line or dropped on the frame run the command that fits
// each, one after another, with one key.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/check_command.h"
#include "app/frame.h"
#include "app/key_dialog.h"
#include "app/key_file_view.h"
#include "app/keybuf.h"
#include "app/long_work.h"
#include "app/key_set_commands.h"
#include "app/toolkit_bridge.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/key_quality.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "hash/file_hash.h"

namespace mites {

namespace {

using FileCipherOperation = Outcome (*)(const std::string&, const byte*, std::int32_t, int, std::int32_t,
                                        std::int32_t, std::int32_t, const OutputRules&);
using OutputNaming = std::string (*)(const std::string&);

struct CipherCommand {
  FileCipherOperation operation;
  OutputNaming output_name;
  bool key_typed_twice;
  const char* progress_title;
  const char* success_text;
  const char* failure_text;
};

constexpr CipherCommand encipher_command{encipher_file, encfile_output,  true,
                                         marked("enciphering"), marked("enciphered"), marked("error enciphering")};
constexpr CipherCommand decipher_command{decipher_file, decfile_output,  false,
                                         marked("deciphering"), marked("deciphered"), marked("error deciphering")};

// The hash command's words.
constexpr const char* hash_success_text = marked("hash written");
constexpr const char* hash_failure_text = marked("no hash written");


// The commands the command line names too; sign and verify never come here.
using Command = FileCommand;

// One file to work on, with the consent to replace its output.
struct WindowTask {
  Command command;
  std::string path;
  Replace replace = Replace::never;
};

const CipherCommand* cipher_command_of(Command command) {
  switch (command) {
    case Command::encipher:
      return &encipher_command;
    case Command::decipher:
      return &decipher_command;
    default:
      return nullptr;
  }
}

// The chooser's filters for command: first the files it takes where their
// names say so, then every file. "*.*" means every file only on Windows:
// elsewhere it hides the names without a dot, such as the "_c3" copy of a
// file named "notes"; "*" is every file.
wxString chooser_filters(Command command) {
  switch (command) {
    case Command::decipher:
      return translated("Enciphered files (*_c3)") + "|*_c3|" + translated("All files") + "|*";
    case Command::check:
      return translated("Hash files (*.sig)") + "|*.sig|" + translated("All files") + "|*";
    default:
      return wxFileSelectorDefaultWildcardStr;
  }
}

// The open-file chooser for command; the empty string when it is cancelled.
std::string choose_file(Command command) {
  return to_utf8(wxFileSelector(translated("Choose a file to open"), wxEmptyString, wxEmptyString, wxEmptyString,
                                chooser_filters(command), 0, nullptr));
}

// The outcome word, and on its own line the file that was written.
void show_written(const char* text, const std::string& written) {
  show_box(tr(text) + "\n" + written, tr("Message:"), Severity::information);
}

// The user's own choice, not a failure.
void show_cancelled() { show_box(tr("cacelled by user"), tr("Message:"), Severity::information); }

// The failure word, and on its own line the file and the cause, as the
// command-line tool words them.
void show_failure(const char* failure_text, const std::string& named, const std::string& cause) {
  show_box(tr(failure_text) + "\n" + named + ": " + cause, tr("Message:"), Severity::failure);
}

// The failure of the work on path, whose output is output: an output in the
// way is named itself, any other cause comes with the file worked on.
void show_failure(const char* failure_text, const std::string& path, const Outcome& outcome,
                  const std::string& output) {
  const std::string& named = outcome.failure == Failure::output_exists ? output : path;
  show_failure(failure_text, named, describe(outcome, output));
}

// What holds the output's name: nothing, a folder (never replaced: the core
// refuses it as an existing output), or a file; a link counts as a file, as
// it would be replaced, not followed. A name that cannot be looked at counts
// as free; the core then says why it cannot write there.
enum class AtOutput { nothing, folder, file };

AtOutput look_at(const std::string& output) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(output, error);
  if (error || !std::filesystem::exists(status)) return AtOutput::nothing;
  return std::filesystem::is_directory(status) ? AtOutput::folder : AtOutput::file;
}

// Asks whether an existing file may be replaced, No being the default.
bool user_allows_replacing(const std::string& output) {
  const wxString question = wxString::Format(translated("%s exists already. Replace it?"), file_name_of(output));
  return wxMessageBox(question, translated("Message:"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES;
}

// How the core may treat the output's name: replaced only after the user said
// Yes, so that a file that appears there after the question is kept. None when
// the file is left out: after a No (quietly), or when a folder holds the name
// (with failure_text, before any key is asked for).
std::optional<Replace> consent_for(const std::string& output, const char* failure_text) {
  switch (look_at(output)) {
    case AtOutput::nothing:
      return Replace::never;
    case AtOutput::folder:
      show_failure(failure_text, output, describe(Outcome::failed(Failure::output_exists)));
      return std::nullopt;
    case AtOutput::file:
      if (user_allows_replacing(output)) return Replace::allowed;
      return std::nullopt;
  }
  return std::nullopt;
}

// What a command writes for a file, and the word its failure box starts with.
struct Writing {
  std::string output;
  const char* failure_text;
};

// None for checking, which writes nothing.
std::optional<Writing> writing_of(Command command, const std::string& path) {
  if (const CipherCommand* cipher = cipher_command_of(command)) {
    return Writing{cipher->output_name(path), cipher->failure_text};
  }
  if (command == Command::hash) return Writing{sigfile_name(path), hash_failure_text};
  return std::nullopt;
}

Outcome check_readable(const std::string& path) {
  InputFile input;
  return input.open(path) ? Outcome::done() : input.failure();
}

// Why the work on path cannot succeed, as far as can be told without the key,
// as the command-line tool checks it: an input that cannot be read, a name or
// a length no enciphered file has, an output name the file system cannot
// take. Empty when nothing speaks against it.
std::string refusal_of(Command command, const std::string& path, const std::string& output) {
  if (command == Command::decipher && !path.ends_with(enciphered_suffix)) {
    return tr("its name does not end in _c3");
  }
  Outcome outcome = command == Command::decipher ? check_enciphered_length(path, half) : check_readable(path);
  if (outcome.ok()) outcome = check_output_name(output);
  return describe(outcome, output);
}

// The task for path, after the replace question where its output exists;
// none when the file is left out: refused (with its failure box, before any
// question or key) or not to be replaced. Checking writes nothing.
std::optional<WindowTask> prepare(Command command, const std::string& path) {
  const std::optional<Writing> writing = writing_of(command, path);
  if (!writing) return WindowTask{command, path, Replace::never};
  if (const std::string refusal = refusal_of(command, path, writing->output); !refusal.empty()) {
    show_failure(writing->failure_text, path, refusal);
    return std::nullopt;
  }
  const std::optional<Replace> replace = consent_for(writing->output, writing->failure_text);
  if (!replace) return std::nullopt;
  return WindowTask{command, path, *replace};
}

// The key for every task that needs one, asked once (typed twice when any of
// them enciphers); false when the dialog was left without Ok.
bool ask_key(wxWindow* frame, const std::vector<WindowTask>& tasks) {
  const auto needs = [&](bool typed_twice) {
    return std::any_of(tasks.begin(), tasks.end(), [&](const WindowTask& task) {
      const CipherCommand* cipher = cipher_command_of(task.command);
      return cipher != nullptr && (!typed_twice || cipher->key_typed_twice);
    });
  };
  if (!needs(false)) return true;
  std::vector<std::string> keyed;
  for (const WindowTask& task : tasks) {
    if (cipher_command_of(task.command) != nullptr) keyed.push_back(task.path);
  }
  CiDet key_dialog(frame, wxID_ANY, needs(true));
  key_dialog.SetTitle(key_dialog_title(keyed));
  return key_dialog.ShowModal() == wxID_OK;
}

void run_cipher(wxWindow* frame, const CipherCommand& command, const WindowTask& task) {
  const std::string_view key = stored_key();
  const std::string output = command.output_name(task.path);
  if (key.empty()) {
    shownews(tr(empty_key_refusal));
    show_failure(command.failure_text, task.path, Outcome::failed(Failure::empty_key), output);
    return;
  }

  LongWork work(frame, translated(command.progress_title), file_name_of(task.path));
  const Outcome outcome = command.operation(task.path, reinterpret_cast<const byte*>(key.data()),
                                            static_cast<std::int32_t>(key.size()), rounds, mixcount, half,
                                            chained, OutputRules{work.progress(), task.replace});
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    show_cancelled();
  } else if (outcome.ok()) {
    show_written(command.success_text, output);
  } else {
    show_failure(command.failure_text, task.path, outcome, output);
  }
}

// The hash core's own messages come first; they name no file, and an output
// that appeared meanwhile gets none. The box names the file and the cause.
void run_hash(wxWindow* frame, const WindowTask& task) {
  const std::string sig = sigfile_name(task.path);
  LongWork work(frame, translated("hashing"), file_name_of(task.path));
  const Outcome outcome = write_sigfile(task.path, work.progress(), task.replace);
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    show_cancelled();
  } else if (outcome.ok()) {
    show_written(hash_success_text, sig);
  } else {
    show_failure(hash_failure_text, task.path, outcome, sig);
  }
}

void run_task(wxWindow* frame, const WindowTask& task) {
  if (const CipherCommand* cipher = cipher_command_of(task.command)) {
    run_cipher(frame, *cipher, task);
  } else if (task.command == Command::hash) {
    run_hash(frame, task);
  } else {
    run_check(frame, task.path);
  }
}

// The questions come before the key dialog, so that no key is asked for
// nothing; leaving the key dialog without Ok ends the run before any file is
// touched.
void run_tasks(wxWindow* frame, const std::vector<WindowTask>& tasks) {
  if (tasks.empty() || !ask_key(frame, tasks)) return;
  for (const WindowTask& task : tasks) run_task(frame, task);
}

// A cancelled chooser, or a No to the replace question, ends the command quietly.
void run_menu_command(wxWindow* frame, Command command) {
  const std::string chosen = choose_file(command);
  if (chosen.empty()) return;
  const std::string path = command == Command::check ? file_checked_for(chosen) : chosen;
  if (const std::optional<WindowTask> task = prepare(command, path)) run_tasks(frame, {*task});
}

// Enciphering or hashing, for a file whose name does not say; none when the
// user leaves it out.
std::optional<Command> ask_encipher_or_hash(const std::string& path) {
  wxMessageDialog question(nullptr, wxString::Format(translated("What shall be done with %s?"), from_utf8(path)),
                           translated("Message:"), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCENTRE);
  question.SetYesNoCancelLabels(translated("encipher"), translated("hashing mites"), wxID_CANCEL);
  switch (question.ShowModal()) {
    case wxID_YES:
      return Command::encipher;
    case wxID_NO:
      return Command::hash;
    default:
      return std::nullopt;
  }
}

// "_c3" names are deciphered, ".sig" names checked; the user says for the rest.
std::optional<Command> command_for(const std::string& path) {
  if (path.ends_with(enciphered_suffix)) return Command::decipher;
  if (path.ends_with(hash_suffix)) return Command::check;
  return ask_encipher_or_hash(path);
}

// The task for a file given with command, if the file is not left out.
void add_task(std::vector<WindowTask>& tasks, Command command, const std::string& path) {
  const std::string file = command == Command::check ? file_checked_for(path) : path;
  if (std::optional<WindowTask> task = prepare(command, file)) tasks.push_back(std::move(*task));
}

}  // namespace

void stone_bridgeFrame::OnMenuHash(wxCommandEvent&) { run_menu_command(this, Command::hash); }

void stone_bridgeFrame::OnMenuCheck(wxCommandEvent&) { run_menu_command(this, Command::check); }

void stone_bridgeFrame::OnMenuEncipher(wxCommandEvent&) { run_menu_command(this, Command::encipher); }

void stone_bridgeFrame::OnMenuDecipher(wxCommandEvent&) { run_menu_command(this, Command::decipher); }

void stone_bridgeFrame::open_files(const std::vector<std::string>& paths) {
  std::vector<WindowTask> tasks;
  std::vector<std::string> signatures;
  std::vector<std::string> hybrids;
  for (const std::string& path : paths) {
    if (is_key_file_name(path)) {
      show_key_file(path);
    } else if (has_suffix(path, signature_suffix)) {
      signatures.push_back(path);
    } else if (is_hybrid_file_name(path)) {
      hybrids.push_back(path);
    } else if (const std::optional<Command> command = command_for(path)) {
      add_task(tasks, *command, path);
    }
  }
  run_tasks(this, tasks);
  // The key-set holders' files come after, each group with its key set once.
  if (!signatures.empty()) run_verify(this, signatures);
  if (!hybrids.empty()) run_hybrid_decipher(this, hybrids);
}

void stone_bridgeFrame::run_on_files(FileCommand command, const std::vector<std::string>& paths) {
  // Signing, verifying and the "_rsa" files take a key set of the key folder
  // (app/key_set_commands.cpp).
  if (command == FileCommand::sign) return run_sign(this, paths);
  if (command == FileCommand::verify) return run_verify(this, paths);
  std::vector<WindowTask> tasks;
  std::vector<std::string> hybrids;
  for (const std::string& path : paths) {
    if (command == Command::decipher && is_hybrid_file_name(path)) {
      hybrids.push_back(path);
    } else {
      add_task(tasks, command, path);
    }
  }
  run_tasks(this, tasks);
  if (!hybrids.empty()) run_hybrid_decipher(this, hybrids);
}

}  // namespace mites
