// The frame's file commands: gather the file and the key, call the core, show
// the outcome.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/frame.h"
#include "app/key_dialog.h"
#include "app/keybuf.h"
#include "app/long_work.h"
#include "app/ui_text.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/translate.h"
#include "hash/file_hash.h"

namespace mites {

namespace {

using FileCipherOperation = Outcome (*)(const std::string&, const byte*, std::int32_t, int, std::int32_t,
                                        std::int32_t, std::int32_t, const FileJob&);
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
                                         "enciphering", "enciphered",    "error enciphering"};
constexpr CipherCommand decipher_command{decipher_file, decfile_output,  false,
                                         "deciphering", "deciphered",    "error deciphering"};

// The hash command's word when no ".sig" file was written and the core's
// messages alone would not say so.
constexpr const char* hash_failure_text = "no hash written";

// The open-file chooser, showing every file; the empty string when it is
// cancelled. "*.*" means every file only on Windows: elsewhere it hides the
// names without a dot, such as the "_c3" copy of a file named "notes".
std::string choose_file() {
  return to_utf8(wxFileSelector(ui_text("Choose a file to open"), wxEmptyString, wxEmptyString, wxEmptyString,
                                wxFileSelectorDefaultWildcardStr, 0, nullptr));
}

void show_outcome(const char* text) { showmessage(tr(text), tr("Message:")); }

wxString file_name_of(const std::string& path) { return wxFileName(from_utf8(path)).GetFullName(); }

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
  const wxString question = wxString::Format(ui_text("%s exists already. Replace it?"), file_name_of(output));
  return wxMessageBox(question, ui_text("Message:"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES;
}

// How the core may treat the output's name: replaced only after the user said
// Yes, so that a file that appears there after the question is kept. None when
// the command ends here: after a No (quietly), or when a folder holds the name
// (with failure_text, before any key is asked for).
std::optional<Replace> consent_for(const std::string& output, const char* failure_text) {
  switch (look_at(output)) {
    case AtOutput::nothing:
      return Replace::never;
    case AtOutput::folder:
      show_outcome(failure_text);
      return std::nullopt;
    case AtOutput::file:
      if (user_allows_replacing(output)) return Replace::allowed;
      return std::nullopt;
  }
  return std::nullopt;
}

// Cancelling the chooser, the replace question or the key dialog ends the
// command quietly, before any file is touched. The question comes before the
// key dialog, so that no key is asked for nothing.
void run_cipher_command(wxWindow* frame, const CipherCommand& command) {
  const std::string path = choose_file();
  if (path.empty()) return;
  const std::optional<Replace> replace = consent_for(command.output_name(path), command.failure_text);
  if (!replace) return;

  CiDet key_dialog(frame, wxID_ANY, command.key_typed_twice);
  if (key_dialog.ShowModal() != wxID_OK) return;

  const std::string_view key = stored_key();
  if (key.empty()) {
    shownews(tr("The key is empty: please enter a key."));
    show_outcome(command.failure_text);
    return;
  }

  LongWork work(frame, ui_text(command.progress_title), file_name_of(path));
  const Outcome outcome = command.operation(path, reinterpret_cast<const byte*>(key.data()),
                                            static_cast<std::int32_t>(key.size()), rounds, mixcount, half,
                                            chained, FileJob{work.progress(), *replace});
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    show_outcome("cacelled by user");
    return;
  }
  show_outcome(outcome.ok() ? command.success_text : command.failure_text);
}

}  // namespace

// The hash core reports most failures itself and success is silent; a
// cancelled chooser or a No to the replace question ends the command quietly.
void stone_bridgeFrame::OnMenuHash(wxCommandEvent&) {
  const std::string path = choose_file();
  if (path.empty()) return;
  const std::optional<Replace> replace = consent_for(sigfile_name(path), hash_failure_text);
  if (!replace) return;

  LongWork work(this, ui_text("hashing"), file_name_of(path));
  const Outcome outcome = write_sigfile(path, work.progress(), *replace);
  work.finish();
  switch (outcome.failure) {
    case Failure::cancelled:
      show_outcome("cacelled by user");
      break;
    // The core's own message does not say that the older ".sig" file, if
    // any, is still the one there; the file that appeared meanwhile gets no
    // message of the core at all.
    case Failure::read_error:
    case Failure::output_exists:
      show_outcome(hash_failure_text);
      break;
    default:
      break;
  }
}

void stone_bridgeFrame::OnMenuEncipher(wxCommandEvent&) { run_cipher_command(this, encipher_command); }

void stone_bridgeFrame::OnMenuDecipher(wxCommandEvent&) { run_cipher_command(this, decipher_command); }

}  // namespace mites
