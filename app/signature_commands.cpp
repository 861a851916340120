#include "app/signature_commands.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "app/key_dialog.h"
#include "app/key_file_view.h"
#include "app/long_work.h"
#include "app/ui_text.h"
#include "common/files.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/secrets.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "pubkey/key_files.h"
#include "pubkey/key_folder.h"
#include "pubkey/protected_key.h"
#include "pubkey/signature.h"

namespace mites {

namespace {

namespace fs = std::filesystem;

constexpr const char* sign_success_text = "signed";
constexpr const char* sign_failure_text = "error signing";

void say(const wxString& text, Severity severity) { show_box(to_utf8(text), tr("Message:"), severity); }

void show_sign_failure(const std::string& named, const std::string& cause) {
  show_box(tr(sign_failure_text) + "\n" + named + ": " + cause, tr("Message:"), Severity::failure);
}

// One file to sign, with the consent to replace its signature file.
struct SignTask {
  std::string path;
  std::string sig;
  Replace replace = Replace::never;
};

// How the signature file's name may be treated: replaced only after a Yes;
// none when the file is left out (after a No, or a folder in the way).
std::optional<Replace> consent_for(const std::string& sig) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(sig, error);
  if (error || !fs::exists(status)) return Replace::never;
  if (fs::is_directory(status)) {
    show_sign_failure(sig, describe(Outcome::failed(Failure::output_exists)));
    return std::nullopt;
  }
  const wxString question = wxString::Format(ui_text("%s exists already. Replace it?"), file_name_of(sig));
  if (wxMessageBox(question, ui_text("Message:"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES) {
    return Replace::allowed;
  }
  return std::nullopt;
}

// The task for path, refused before any key when it cannot be read.
std::optional<SignTask> prepare_signing(const std::string& path) {
  InputFile input;
  if (!input.open(path)) {
    show_sign_failure(path, describe(input.failure()));
    return std::nullopt;
  }
  const std::string sig = signature_file_name(path);
  const std::optional<Replace> replace = consent_for(sig);
  if (!replace) return std::nullopt;
  return SignTask{path, sig, *replace};
}

// The key folder and the key sets in it that fit: with own, only those with
// a private key file. None after saying why the folder cannot be read.
struct FolderKeys {
  std::string folder;
  std::vector<FolderKey> keys;
};

std::optional<FolderKeys> folder_keys(bool own) {
  std::string error;
  const std::optional<std::string> folder = key_folder(error);
  if (!folder) {
    say(from_utf8(error), Severity::failure);
    return std::nullopt;
  }
  std::optional<std::vector<FolderKey>> keys = keys_in_folder(*folder, error);
  if (!keys) {
    say(from_utf8(*folder + ": " + error), Severity::failure);
    return std::nullopt;
  }
  FolderKeys found{*folder, {}};
  for (const FolderKey& key : *keys) {
    if (!own || key.has_private) found.keys.push_back(key);
  }
  return found;
}

// The only key set of keys, or the one the user picks; none when the user
// leaves the choice.
std::optional<FolderKey> choose_key(wxWindow* frame, const std::vector<FolderKey>& keys, const wxString& question,
                                    const wxString& title) {
  if (keys.size() == 1) return keys.front();
  wxArrayString ids;
  for (const FolderKey& key : keys) ids.push_back(from_utf8(key.id));
  wxSingleChoiceDialog choice(frame, question, title, ids);
  if (choice.ShowModal() != wxID_OK) return std::nullopt;
  return keys[static_cast<std::size_t>(choice.GetSelection())];
}

// The passphrase the user types for the key set id; none when the dialog is
// left without Ok.
std::optional<SecretBytes> ask_passphrase(wxWindow* frame, const std::string& id, const wxString& title) {
  wxPasswordEntryDialog dialog(frame, wxString::Format(ui_text("Passphrase of the key set %s:"), from_utf8(id)),
                               title);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  // Converted into a buffer of its own (not the string's cached conversion), wiped once copied.
  const wxString typed = dialog.GetValue();
  std::size_t length = 0;
  wxCharBuffer bytes = wxConvUTF8.cWC2MB(typed.wc_str(), typed.length(), &length);
  if (bytes.data() == nullptr) return SecretBytes();
  SecretBytes passphrase(reinterpret_cast<const std::uint8_t*>(bytes.data()), length);
  secure_wipe(bytes.data(), length);
  return passphrase;
}

// The whole key set of the user's own key, asked for once for all the files.
std::optional<keyset> own_key(wxWindow* frame, const std::vector<std::string>& paths) {
  const std::optional<FolderKeys> found = folder_keys(true);
  if (!found) return std::nullopt;
  if (found->keys.empty()) {
    say(wxString::Format(ui_text("There is no key set of your own in %s; make one with: mites key new"),
                         from_utf8(found->folder)),
        Severity::failure);
    return std::nullopt;
  }
  const wxString title = key_dialog_title(paths);
  const std::optional<FolderKey> chosen =
      choose_key(frame, found->keys, ui_text("Sign with which key set?"), title);
  if (!chosen) return std::nullopt;
  // From the first private key on, the window holds a key until it ends.
  keep_process_secret();
  const std::string path = path_in(found->folder, chosen->id + private_key_extension);
  std::string error;
  std::optional<PrivateKeyFile> file;
  {
    const KeyReadingQuiet quiet;
    file = read_private_key_file(path, error);
  }
  if (!file) {
    say(from_utf8(path + ": " + error), Severity::failure);
    return std::nullopt;
  }
  SecretBytes passphrase;
  if (file->is_protected()) {
    std::optional<SecretBytes> typed = ask_passphrase(frame, chosen->id, title);
    if (!typed) return std::nullopt;
    passphrase = std::move(*typed);
  }
  bool wrong_passphrase = false;
  std::optional<keyset> key;
  {
    const KeyReadingQuiet quiet;
    key = open_private_key(*file, passphrase, wrong_passphrase, error);
  }
  if (!key) say(from_utf8(path + ": " + error), Severity::failure);
  return key;
}

void sign_one(wxWindow* frame, const SignTask& task, keyset& key) {
  LongWork work(frame, ui_text("signing"), file_name_of(task.path));
  const Outcome outcome = sign_file(task.path, task.sig, key, OutputRules{work.progress(), task.replace});
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    say(ui_text("cacelled by user"), Severity::information);
  } else if (outcome.ok()) {
    show_box(tr(sign_success_text) + "\n" + task.sig, tr("Message:"), Severity::information);
  } else {
    show_sign_failure(outcome.failure == Failure::output_exists ? task.sig : task.path,
                      describe(outcome, task.sig));
  }
}

// The public part of the key set that signed the files, asked for once.
std::optional<keyset> signer_key(wxWindow* frame, const std::vector<std::string>& paths) {
  const std::optional<FolderKeys> found = folder_keys(false);
  if (!found) return std::nullopt;
  if (found->keys.empty()) {
    say(wxString::Format(ui_text("There is no key set in %s; import the signer's public key with: mites key import"),
                         from_utf8(found->folder)),
        Severity::failure);
    return std::nullopt;
  }
  const std::optional<FolderKey> chosen =
      choose_key(frame, found->keys, ui_text("Whose signature is it?"), key_dialog_title(paths));
  if (!chosen) return std::nullopt;
  const std::string path =
      path_in(found->folder, chosen->id + (chosen->has_public ? public_key_extension : private_key_extension));
  std::string error;
  std::optional<KeyFileSummary> summary;
  {
    const KeyReadingQuiet quiet;
    summary = summarize_key_file(path, error);
  }
  if (!summary) {
    say(from_utf8(path + ": " + error), Severity::failure);
    return std::nullopt;
  }
  return std::move(summary->key);
}

void verify_one(wxWindow* frame, const std::string& path, keyset& key) {
  const std::string sig = signature_file_name(path);
  LongWork work(frame, ui_text("hashing"), file_name_of(path));
  Verification result;
  {
    // As in the tool, the verdict speaks for the core: its messages on the
    // way (the transform's on a signature of another key) are kept out.
    const RecordingSink kept;
    result = verify_file(path, sig, key, work.progress());
  }
  work.finish();
  switch (result.verdict) {
    case SignatureVerdict::good:
      say(wxString::Format(ui_text("signature OK: %s was signed by %s (%s)"), from_utf8(path), from_utf8(key.id),
                           from_utf8(key.name)),
          Severity::information);
      return;
    case SignatureVerdict::bad:
      // The check worked; what it found is the warning.
      say(wxString::Format(ui_text("BAD signature: %s"), from_utf8(path)), Severity::warning);
      return;
    case SignatureVerdict::malformed_signature:
      say(wxString::Format(ui_text("%s holds no signature"), from_utf8(sig)), Severity::failure);
      return;
    case SignatureVerdict::unreadable_signature:
      say(wxString::Format(ui_text("%s cannot be read: %s"), from_utf8(sig), from_utf8(describe(result.cause))),
          Severity::failure);
      return;
    case SignatureVerdict::unreadable_file:
      if (result.cause.failure == Failure::cancelled) {
        say(ui_text("cacelled by user"), Severity::information);
        return;
      }
      say(wxString::Format(ui_text("%s could not be hashed, so its signature was not checked"), from_utf8(path)) +
              "\n" + from_utf8(path + ": " + describe(result.cause)),
          Severity::failure);
      return;
  }
}

}  // namespace

std::string file_verified_for(const std::string& given) {
  if (given.size() > signature_suffix.size() && has_suffix(given, signature_suffix)) {
    return given.substr(0, given.size() - signature_suffix.size());
  }
  return given;
}

void run_sign(wxWindow* frame, const std::vector<std::string>& paths) {
  std::vector<SignTask> tasks;
  for (const std::string& path : paths) {
    if (std::optional<SignTask> task = prepare_signing(path)) tasks.push_back(std::move(*task));
  }
  if (tasks.empty()) return;
  std::vector<std::string> signed_paths;
  for (const SignTask& task : tasks) signed_paths.push_back(task.path);
  std::optional<keyset> key = own_key(frame, signed_paths);
  if (!key) return;
  for (const SignTask& task : tasks) sign_one(frame, task, *key);
}

void run_verify(wxWindow* frame, const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& given : paths) files.push_back(file_verified_for(given));
  std::optional<keyset> key = signer_key(frame, files);
  if (!key) return;
  for (const std::string& path : files) verify_one(frame, path, *key);
}

}  // namespace mites
