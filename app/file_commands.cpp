// The frame's file commands: gather the files, the answers and the key, call
// the core, show the outcome. A menu command works on the files chosen; files
// from the command line or dropped on the frame run the command that fits
// each, one after another, with one key.
#include <algorithm>
#include <array>
#include <functional>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/check_command.h"
#include "app/frame.h"
#include "app/key_dialog.h"
#include "app/key_file_view.h"
#include "app/keybuf.h"
#include "app/key_set_commands.h"
#include "app/long_work.h"
#include "app/results_list.h"
#include "app/toolkit_bridge.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/folder_walk.h"
#include "common/key_quality.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "hash/file_hash.h"

namespace mites {

namespace {

using FileCipherOperation = Outcome (*)(const std::string&, const byte*, std::int32_t, const CipherSettings&,
                                        const OutputRules&);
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


// The progress title of the hash, which checking shares.
constexpr const char* hash_progress_title = "hashing";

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

// Where the choosers open: the folder of the last file chosen, kept in the
// user's configuration folder by the toolkit's configuration class.
constexpr char last_folder_key[] = "/choosers/last_folder";

wxString last_chosen_folder() {
  wxString folder;
  wxConfigBase::Get()->Read(last_folder_key, &folder);
  return wxDirExists(folder) ? folder : wxString();
}

void remember_chosen_folder(const wxString& path) {
  wxConfigBase* config = wxConfigBase::Get();
  config->Write(last_folder_key, wxFileName(path).GetPath());
  config->Flush();
}

// The open-file chooser for command, where one file or several may be
// chosen; none when it is cancelled.
std::vector<std::string> choose_files(Command command) {
  wxFileDialog chooser(nullptr, translated("Choose a file to open"), last_chosen_folder(), wxEmptyString,
                       chooser_filters(command), wxFD_OPEN | wxFD_MULTIPLE);
  if (chooser.ShowModal() != wxID_OK) return {};
  wxArrayString chosen;
  chooser.GetPaths(chosen);
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.push_back(to_utf8(path));
  if (!paths.empty()) remember_chosen_folder(chosen.front());
  return paths;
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

ResultRow failed_row(const std::string& path, const char* failure_text, const std::string& cause) {
  return ResultRow{path, ResultRow::Kind::failed, tr(failure_text), "", cause};
}

// A file left out before any key is asked for: its row in a results list,
// and for a refusal the failure box it gets when it is the only file.
struct LeftOutFile {
  ResultRow row;
  std::optional<std::array<std::string, 2>> box = {};  // the file named and the cause, for show_failure
  const char* failure_text = nullptr;

  void show_box() const {
    if (box) show_failure(failure_text, (*box)[0], (*box)[1]);
  }
};

// Where the files left out are reported: none, in their own boxes at once
// (a menu command), else gathered, to be shown once it is known how many
// files there are.
using LeftOut = std::vector<LeftOutFile>*;

void report_refusal(LeftOut left_out, const char* failure_text, const std::string& path, const std::string& named,
                    const std::string& cause) {
  if (left_out == nullptr) return show_failure(failure_text, named, cause);
  left_out->push_back(LeftOutFile{failed_row(path, failure_text, named == path ? cause : named + ": " + cause),
                                  std::array<std::string, 2>{named, cause}, failure_text});
}

// How the core may treat the output's name: replaced only after the user said
// Yes, so that a file that appears there after the question is kept. None when
// the file is left out: after a No (quietly, or as skipped in a batch), or
// when a folder holds the name (with failure_text, before any key is asked for).
std::optional<Replace> consent_for(const std::string& path, const std::string& output, const char* failure_text,
                                   LeftOut left_out) {
  switch (look_at(output)) {
    case AtOutput::nothing:
      return Replace::never;
    case AtOutput::folder:
      report_refusal(left_out, failure_text, path, output, describe(Outcome::failed(Failure::output_exists)));
      return std::nullopt;
    case AtOutput::file:
      if (user_allows_replacing(output)) return Replace::allowed;
      if (left_out != nullptr) {
        left_out->push_back(LeftOutFile{ResultRow{path, ResultRow::Kind::skipped, tr("skipped"), "",
                                                  to_utf8(wxString::Format(translated("%s was kept"),
                                                                           from_utf8(output)))}});
      }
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
// none when the file is left out: refused (with its failure box or row,
// before any question or key) or not to be replaced. Checking writes nothing.
std::optional<WindowTask> prepare(Command command, const std::string& path, LeftOut left_out = nullptr) {
  const std::optional<Writing> writing = writing_of(command, path);
  if (!writing) return WindowTask{command, path, Replace::never};
  if (const std::string refusal = refusal_of(command, path, writing->output); !refusal.empty()) {
    report_refusal(left_out, writing->failure_text, path, path, refusal);
    return std::nullopt;
  }
  const std::optional<Replace> replace = consent_for(path, writing->output, writing->failure_text, left_out);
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
                                            static_cast<std::int32_t>(key.size()), file_cipher_settings,
                                            OutputRules{work.progress(), task.replace});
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

// The files given to the window: the tasks, each after its questions, and
// the files left out (refused, kept, passed over by a folder's walk).
struct Gathered {
  std::vector<WindowTask> tasks;
  std::vector<LeftOutFile> left_out;
  bool from_folder = false;
  std::set<std::string> checked = {};  // FILE and FILE.sig ask for one check of FILE

  // The task for a file given with command, if the file is not left out.
  void add(Command command, const std::string& path) {
    const std::string file = command == Command::check ? file_checked_for(path) : path;
    if (command == Command::check && !checked.insert(file).second) return;
    if (std::optional<WindowTask> task = prepare(command, file, &left_out)) tasks.push_back(std::move(*task));
  }
};

ResultRow skipped_row(const std::string& path, const std::string& cause) {
  return ResultRow{path, ResultRow::Kind::skipped, tr("skipped"), "", cause};
}

// Walks folder as the tool's -r does, keeping the names wanted says yes to;
// what the walk passes over becomes a skipped row.
std::vector<std::string> walk(Gathered& gathered, const std::string& folder,
                              const std::function<bool(std::string_view)>& wanted) {
  FolderFiles found = walk_folder(folder, wanted);
  gathered.from_folder = true;
  for (const PassedOver& passed : found.passed_over) {
    gathered.left_out.push_back(LeftOutFile{skipped_row(passed.path, describe(passed))});
  }
  return std::move(found.files);
}

// The files of a folder given with command: those the tool's -r takes for it.
FolderChoice taken_by(Command command) {
  switch (command) {
    case Command::decipher:
      return deciphering_choice;
    case Command::check:
      return checking_choice;
    case Command::encipher:
      return enciphering_choice;
    default:
      return hashing_choice;
  }
}

ResultRow row_of(const WindowTask& task, const Outcome& outcome, const char* success_text, const char* failure_text,
                 const std::string& output) {
  if (outcome.failure == Failure::cancelled) return ResultRow{task.path, ResultRow::Kind::cancelled, tr("cancelled")};
  if (outcome.ok()) return ResultRow{task.path, ResultRow::Kind::done, tr(success_text), output, ""};
  const std::string cause = describe(outcome, output);
  return failed_row(task.path, failure_text, outcome.failure == Failure::output_exists ? output + ": " + cause : cause);
}

ResultRow check_in_batch(LongWork& work, const WindowTask& task) {
  const CheckFinding finding = check_file(task.path, work.progress());
  switch (finding.kind) {
    case CheckFinding::Kind::unchanged:
      return ResultRow{task.path, ResultRow::Kind::done, tr("unchanged"), "", ""};
    case CheckFinding::Kind::cancelled:
      return ResultRow{task.path, ResultRow::Kind::cancelled, tr("cancelled")};
    case CheckFinding::Kind::changed:
    case CheckFinding::Kind::not_checked:
      break;
  }
  return ResultRow{task.path, ResultRow::Kind::failed, tr("check hash"), "", finding.text};
}

ResultRow run_in_batch(LongWork& work, const WindowTask& task) {
  if (const CipherCommand* cipher = cipher_command_of(task.command)) {
    const std::string_view key = stored_key();
    const std::string output = cipher->output_name(task.path);
    if (key.empty()) return row_of(task, Outcome::failed(Failure::empty_key), "", cipher->failure_text, output);
    const Outcome outcome = cipher->operation(task.path, reinterpret_cast<const byte*>(key.data()),
                                              static_cast<std::int32_t>(key.size()), file_cipher_settings,
                                              OutputRules{work.progress(), task.replace});
    return row_of(task, outcome, cipher->success_text, cipher->failure_text, output);
  }
  if (task.command == Command::hash) {
    const std::string sig = sigfile_name(task.path);
    return row_of(task, write_sigfile(task.path, work.progress(), task.replace), hash_success_text,
                  hash_failure_text, sig);
  }
  return check_in_batch(work, task);
}

const char* progress_title_of(Command command) {
  const CipherCommand* cipher = cipher_command_of(command);
  return cipher != nullptr ? cipher->progress_title : hash_progress_title;
}

// The tasks under one progress dialog, then one results list: the files
// worked on first, then the ones left out before.
void run_batch(wxWindow* frame, const std::vector<WindowTask>& tasks, const std::vector<LeftOutFile>& left_out) {
  std::vector<BatchFile> files;
  for (const WindowTask& task : tasks) {
    files.push_back(BatchFile{task.path, translated(progress_title_of(task.command)),
                              [&task](LongWork& work) { return run_in_batch(work, task); }});
  }
  std::vector<ResultRow> rows;
  for (const LeftOutFile& file : left_out) rows.push_back(file.row);
  run_listed_batch(frame, files, std::move(rows));
}

// One file keeps its own boxes; more files, or any folder, make a batch: the
// refusals and the kept outputs become rows, and one results list follows.
void run_gathered(wxWindow* frame, const Gathered& gathered) {
  const bool batch = gathered.from_folder || gathered.tasks.size() + gathered.left_out.size() > 1;
  if (!batch) {
    for (const LeftOutFile& file : gathered.left_out) file.show_box();
    return run_tasks(frame, gathered.tasks);
  }
  if (gathered.tasks.empty() && gathered.left_out.empty()) return;
  if (!gathered.tasks.empty() && !ask_key(frame, gathered.tasks)) return;
  run_batch(frame, gathered.tasks, gathered.left_out);
}

// A cancelled chooser, or a No to the replace question, ends the command
// quietly. One chosen file keeps its own boxes; several make a batch, as
// several dropped files do.
void run_menu_command(wxWindow* frame, Command command) {
  const std::vector<std::string> chosen = choose_files(command);
  if (chosen.size() == 1) {
    const std::string path = command == Command::check ? file_checked_for(chosen.front()) : chosen.front();
    if (const std::optional<WindowTask> task = prepare(command, path)) run_tasks(frame, {*task});
    return;
  }
  Gathered gathered;
  for (const std::string& path : chosen) gathered.add(command, path);
  run_gathered(frame, gathered);
}

// The files a key set of the key folder works on, set apart from the rest.
struct KeySetFiles {
  std::vector<std::string> signatures;
  std::vector<std::string> hybrids;

  bool take(const std::string& path) {
    if (has_suffix(path, signature_suffix)) {
      signatures.push_back(path);
    } else if (is_hybrid_file_name(path)) {
      hybrids.push_back(path);
    } else {
      return false;
    }
    return true;
  }
};

// A folder dropped on the frame: every file in it runs the command its name
// fits, as a dropped file does; the question for the names that do not say
// is asked once, for the whole folder. Key files are listed as skipped.
void gather_dropped_folder(Gathered& gathered, KeySetFiles& key_set_files, const std::string& folder) {
  std::vector<std::string> unnamed;
  for (std::string& file : walk(gathered, folder, [](std::string_view) { return true; })) {
    if (is_key_file_name(file)) {
      gathered.left_out.push_back(LeftOutFile{skipped_row(file, tr("a key file is shown, not worked on"))});
    } else if (key_set_files.take(file)) {
      continue;
    } else if (file.ends_with(enciphered_suffix)) {
      gathered.add(Command::decipher, file);
    } else if (file.ends_with(hash_suffix)) {
      gathered.add(Command::check, file);
    } else {
      unnamed.push_back(std::move(file));
    }
  }
  if (unnamed.empty()) return;
  if (const std::optional<Command> command = ask_encipher_or_hash(folder)) {
    for (const std::string& file : unnamed) gathered.add(*command, file);
  }
}

}  // namespace

void stone_bridgeFrame::OnMenuHash(wxCommandEvent&) { run_menu_command(this, Command::hash); }

void stone_bridgeFrame::OnMenuCheck(wxCommandEvent&) { run_menu_command(this, Command::check); }

void stone_bridgeFrame::OnMenuEncipher(wxCommandEvent&) { run_menu_command(this, Command::encipher); }

void stone_bridgeFrame::OnMenuDecipher(wxCommandEvent&) { run_menu_command(this, Command::decipher); }

void stone_bridgeFrame::open_files(const std::vector<std::string>& paths) {
  Gathered gathered;
  KeySetFiles key_set_files;
  for (const std::string& path : paths) {
    if (is_folder(path)) {
      gather_dropped_folder(gathered, key_set_files, path);
    } else if (is_key_file_name(path)) {
      show_key_file(path);
    } else if (!key_set_files.take(path)) {
      if (const std::optional<Command> command = command_for(path)) gathered.add(*command, path);
    }
  }
  run_gathered(this, gathered);
  // The key-set holders' files come after, each group with its key set once.
  if (!key_set_files.signatures.empty()) run_verify(this, key_set_files.signatures);
  if (!key_set_files.hybrids.empty()) run_hybrid_decipher(this, key_set_files.hybrids);
}

void stone_bridgeFrame::run_on_files(FileCommand command, const std::vector<std::string>& paths) {
  // Signing, verifying and the "_rsa" files take a key set of the key folder
  // (app/key_set_commands.cpp).
  if (command == FileCommand::sign) return run_sign(this, paths);
  if (command == FileCommand::verify) return run_verify(this, paths);
  Gathered gathered;
  std::vector<std::string> hybrids;
  for (const std::string& path : paths) {
    if (is_folder(path)) {
      for (const std::string& file : walk(gathered, path, taken_by(command))) {
        gathered.add(command, file);
      }
    } else if (command == Command::decipher && is_hybrid_file_name(path)) {
      hybrids.push_back(path);
    } else {
      gathered.add(command, path);
    }
  }
  run_gathered(this, gathered);
  if (!hybrids.empty()) run_hybrid_decipher(this, hybrids);
}

}  // namespace mites
