// The frame's file commands: gather the file and the key, call the core, show
// the outcome.
#include <string>
#include <string_view>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "app/frame.h"
#include "app/key_dialog.h"
#include "app/keybuf.h"
#include "app/long_work.h"
#include "app/ui_text.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "common/translate.h"
#include "hash/file_hash.h"

namespace mites {

namespace {

using FileCipherOperation = bool (*)(const std::string&, const byte*, std::int32_t, int, std::int32_t,
                                     std::int32_t, std::int32_t, const ProgressFn&);

struct CipherCommand {
  FileCipherOperation operation;
  bool key_typed_twice;
  const char* progress_title;
  const char* success_text;
  const char* failure_text;
};

constexpr CipherCommand encipher_command{encfile, true, "enciphering", "enciphered", "error enciphering"};
constexpr CipherCommand decipher_command{decfile, false, "deciphering", "deciphered", "error deciphering"};

// The open-file chooser, showing every file; the empty string when it is
// cancelled. "*.*" means every file only on Windows: elsewhere it hides the
// names without a dot, such as the "_c3" copy of a file named "notes".
std::string choose_file() {
  return to_utf8(wxFileSelector(ui_text("Choose a file to open"), wxEmptyString, wxEmptyString, wxEmptyString,
                                wxFileSelectorDefaultWildcardStr, 0, nullptr));
}

void show_outcome(const char* text) { showmessage(tr(text), tr("Message:")); }

wxString file_name_of(const std::string& path) { return wxFileName(from_utf8(path)).GetFullName(); }

// Cancelling the chooser or the key dialog ends the command quietly, before
// any file is touched.
void run_cipher_command(wxWindow* frame, const CipherCommand& command) {
  const std::string path = choose_file();
  if (path.empty()) return;

  CiDet key_dialog(frame, wxID_ANY, command.key_typed_twice);
  if (key_dialog.ShowModal() != wxID_OK) return;

  const std::string_view key = stored_key();
  if (key.empty()) {
    shownews(tr("The key is empty: please enter a key."));
    show_outcome(command.failure_text);
    return;
  }

  LongWork work(frame, ui_text(command.progress_title), file_name_of(path));
  const bool done = command.operation(path, reinterpret_cast<const byte*>(key.data()),
                                      static_cast<std::int32_t>(key.size()), rounds, mixcount, half, chained,
                                      work.progress());
  work.finish();
  if (!done && work.cancelled()) {
    show_outcome("cacelled by user");
    return;
  }
  show_outcome(done ? command.success_text : command.failure_text);
}

}  // namespace

// The hash core reports everything after the chooser itself; success is
// silent, and so is a cancelled chooser, as in the other commands.
void stone_bridgeFrame::OnMenuHash(wxCommandEvent&) {
  const std::string path = choose_file();
  if (path.empty()) return;
  LongWork work(this, ui_text("hashing"), file_name_of(path));
  const bool written = writesigfile(path, work.progress());
  work.finish();
  if (!written && work.cancelled()) show_outcome("cacelled by user");
}

void stone_bridgeFrame::OnMenuEncipher(wxCommandEvent&) { run_cipher_command(this, encipher_command); }

void stone_bridgeFrame::OnMenuDecipher(wxCommandEvent&) { run_cipher_command(this, decipher_command); }

}  // namespace mites
