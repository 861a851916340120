#include "app/key_set_commands.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "app/key_dialog.h"
#include "app/key_file_view.h"
#include "app/long_work.h"
#include "app/results_list.h"
#include "app/toolkit_bridge.h"
#include "common/cipher_settings.h"
#include "common/files.h"
#include "common/news.h"
#include "common/outcome.h"
#include "common/secrets.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "pubkey/hybrid_file.h"
#include "pubkey/key_files.h"
#include "pubkey/key_folder.h"
#include "pubkey/protected_key.h"
#include "pubkey/signature.h"

namespace mites {

namespace {

namespace fs = std::filesystem;

void say(const wxString& text, Severity severity) { show_box(to_utf8(text), tr("Message:"), severity); }

// One file to work on with the user's own key set, with the consent to replace its output.
struct OwnKeyTask {
  std::string path;
  std::string output;
  Replace replace = Replace::never;
};

using OwnKeyOperation = Outcome (*)(const OwnKeyTask&, keyset&, const OutputRules&);

// A command of the user's own key set: what it writes and the words of its boxes.
struct OwnKeyCommand {
  const char* key_question;  // above the list of key sets, when there are several
  const char* progress_title;
  const char* success_text;
  const char* failure_text;
  std::string (*output_name)(const std::string&);
  OwnKeyOperation operation;
};

std::string hybrid_plain_name(const std::string& path) {
  return path.substr(0, path.size() - hybrid_suffix.size());
}

const OwnKeyCommand sign_command{marked("Sign with which key set?"), marked("signing"), marked("signed"),
                                 marked("error signing"), signature_file_name,
                                 [](const OwnKeyTask& task, keyset& key, const OutputRules& job) {
                                   return sign_file(task.path, task.output, key, job);
                                 }};

const OwnKeyCommand hybrid_decipher_command{
    marked("Decipher with which key set?"), marked("deciphering"), marked("deciphered"), marked("error deciphering"),
    hybrid_plain_name,
    [](const OwnKeyTask& task, keyset& key, const OutputRules& job) {
      return rsa_decipher_file(task.path, task.output, key, file_cipher_settings, job);
    }};

void show_failure(const OwnKeyCommand& command, const std::string& named, const std::string& cause) {
  show_box(tr(command.failure_text) + "\n" + named + ": " + cause, tr("Message:"), Severity::failure);
}

// Where the files left out before the key are reported: none, in their own
// boxes at once (one file), else as rows of the results list.
using LeftOut = std::vector<ResultRow>*;

void refuse(const OwnKeyCommand& command, LeftOut left_out, const std::string& path, const std::string& named,
            const std::string& cause) {
  if (left_out == nullptr) return show_failure(command, named, cause);
  const std::string said = named == path ? cause : named + ": " + cause;
  left_out->push_back(ResultRow{path, ResultRow::Kind::failed, tr(command.failure_text), "", said});
}

// How the output's name may be treated: replaced only after a Yes; none when
// the file is left out (after a No, or a folder in the way).
std::optional<Replace> consent_for(const OwnKeyCommand& command, const std::string& path, const std::string& output,
                                   LeftOut left_out) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(output, error);
  if (error || !fs::exists(status)) return Replace::never;
  if (fs::is_directory(status)) {
    refuse(command, left_out, path, output, describe(Outcome::failed(Failure::output_exists)));
    return std::nullopt;
  }
  const wxString question = wxString::Format(translated("%s exists already. Replace it?"), file_name_of(output));
  if (wxMessageBox(question, translated("Message:"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE) == wxYES) {
    return Replace::allowed;
  }
  if (left_out != nullptr) {
    left_out->push_back(ResultRow{path, ResultRow::Kind::skipped, tr("skipped"), "",
                                  to_utf8(wxString::Format(translated("%s was kept"), from_utf8(output)))});
  }
  return std::nullopt;
}

// The task for path, refused before any key when it cannot be read or its
// output's name cannot be.
std::optional<OwnKeyTask> prepare(const OwnKeyCommand& command, const std::string& path, LeftOut left_out) {
  const std::string output = command.output_name(path);
  InputFile input;
  Outcome outcome = input.open(path) ? Outcome::done() : input.failure();
  if (outcome.ok()) outcome = check_output_name(output);
  if (!outcome.ok()) {
    refuse(command, left_out, path, path, describe(outcome, output));
    return std::nullopt;
  }
  const std::optional<Replace> replace = consent_for(command, path, output, left_out);
  if (!replace) return std::nullopt;
  return OwnKeyTask{path, output, *replace};
}

// read(path) with the core's reading messages kept quiet; the value, or none
// after saying in one box why the file at path cannot serve.
template <typename T>
std::optional<T> read_quietly(const std::string& path, Result<T> (*read)(const std::string&)) {
  std::optional<Result<T>> found;
  {
    const KeyReadingQuiet quiet;
    found.emplace(read(path));
  }
  if (!*found) {
    say(from_utf8(path + ": " + describe(*found)), Severity::failure);
    return std::nullopt;
  }
  return std::move(**found);
}

// The key folder and the key sets in it that fit: with own, only those with
// a private key file. None after saying why the folder cannot be read, or,
// with none_fit (a format with the folder's name), that no key set fits.
struct FolderKeys {
  std::string folder;
  std::vector<FolderKey> keys;
};

std::optional<FolderKeys> folder_keys(bool own, const char* none_fit) {
  const Result<std::string> folder = key_folder();
  if (!folder) {
    say(from_utf8(describe(folder)), Severity::failure);
    return std::nullopt;
  }
  const Result<std::vector<FolderKey>> keys = keys_in_folder(*folder);
  if (!keys) {
    say(from_utf8(*folder + ": " + describe(keys)), Severity::failure);
    return std::nullopt;
  }
  FolderKeys found{*folder, {}};
  for (const FolderKey& key : *keys) {
    if (!own || key.has_private) found.keys.push_back(key);
  }
  if (found.keys.empty()) {
    say(wxString::Format(translated(none_fit), from_utf8(found.folder)), Severity::failure);
    return std::nullopt;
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
  wxPasswordEntryDialog dialog(frame, wxString::Format(translated("Passphrase of the key set %s:"), from_utf8(id)),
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
std::optional<keyset> own_key(wxWindow* frame, const std::vector<std::string>& paths,
                              const OwnKeyCommand& command) {
  const std::optional<FolderKeys> found =
      folder_keys(true, marked("There is no key set of your own in %s; make one with: mites key new"));
  if (!found) return std::nullopt;
  const wxString title = key_dialog_title(paths);
  const std::optional<FolderKey> chosen =
      choose_key(frame, found->keys, translated(command.key_question), title);
  if (!chosen) return std::nullopt;
  // From the first private key on, the window holds a key until it ends.
  keep_process_secret();
  const std::string path = path_in(found->folder, chosen->id + private_key_extension);
  std::optional<PrivateKeyFile> file = read_quietly(path, read_private_key_file);
  if (!file) return std::nullopt;
  SecretBytes passphrase;
  if (file->is_protected()) {
    std::optional<SecretBytes> typed = ask_passphrase(frame, chosen->id, title);
    if (!typed) return std::nullopt;
    passphrase = std::move(*typed);
  }
  std::optional<Result<keyset>> key;
  {
    const KeyReadingQuiet quiet;
    key.emplace(open_private_key(*file, passphrase));
  }
  if (!*key) {
    say(from_utf8(path + ": " + describe(*key)), Severity::failure);
    return std::nullopt;
  }
  return std::move(**key);
}

void run_one(wxWindow* frame, const OwnKeyCommand& command, const OwnKeyTask& task, keyset& key) {
  LongWork work(frame, translated(command.progress_title), file_name_of(task.path));
  const Outcome outcome = command.operation(task, key, OutputRules{work.progress(), task.replace});
  work.finish();
  if (outcome.failure == Failure::cancelled) {
    say(translated("cacelled by user"), Severity::information);
  } else if (outcome.ok()) {
    show_box(tr(command.success_text) + "\n" + task.output, tr("Message:"), Severity::information);
  } else {
    show_failure(command, outcome.failure == Failure::output_exists ? task.output : task.path,
                 describe(outcome, task.output));
  }
}

ResultRow row_of(const OwnKeyCommand& command, const OwnKeyTask& task, const Outcome& outcome) {
  if (outcome.failure == Failure::cancelled) return ResultRow{task.path, ResultRow::Kind::cancelled, tr("cancelled")};
  if (outcome.ok()) return ResultRow{task.path, ResultRow::Kind::done, tr(command.success_text), task.output, ""};
  const std::string cause = describe(outcome, task.output);
  return ResultRow{task.path, ResultRow::Kind::failed, tr(command.failure_text), "",
                   outcome.failure == Failure::output_exists ? task.output + ": " + cause : cause};
}

// The files under one progress dialog, then one results list, the files left out last.
void run_own_key_batch(wxWindow* frame, const OwnKeyCommand& command, const std::vector<OwnKeyTask>& tasks,
                       keyset& key, std::vector<ResultRow> left_out) {
  std::vector<BatchFile> files;
  for (const OwnKeyTask& task : tasks) {
    files.push_back(BatchFile{task.path, translated(command.progress_title), [&](LongWork& work) {
                                return row_of(command, task,
                                              command.operation(task, key, OutputRules{work.progress(), task.replace}));
                              }});
  }
  run_listed_batch(frame, files, std::move(left_out));
}

// Every question and refusal first, then the key set once, then the files:
// one file with its own boxes, several with one results list.
void run_own_key_command(wxWindow* frame, const OwnKeyCommand& command, const std::vector<std::string>& paths) {
  const bool batch = paths.size() > 1;
  std::vector<ResultRow> left_out;
  std::vector<OwnKeyTask> tasks;
  for (const std::string& path : paths) {
    if (std::optional<OwnKeyTask> task = prepare(command, path, batch ? &left_out : nullptr)) {
      tasks.push_back(std::move(*task));
    }
  }
  if (tasks.empty()) {
    if (batch && !left_out.empty()) show_results(frame, std::move(left_out));
    return;
  }
  std::vector<std::string> keyed;
  for (const OwnKeyTask& task : tasks) keyed.push_back(task.path);
  std::optional<keyset> key = own_key(frame, keyed, command);
  if (!key) return;
  if (batch) return run_own_key_batch(frame, command, tasks, *key, std::move(left_out));
  for (const OwnKeyTask& task : tasks) run_one(frame, command, task, *key);
}

// The public part of the key set that signed the files, asked for once.
std::optional<keyset> signer_key(wxWindow* frame, const std::vector<std::string>& paths) {
  const std::optional<FolderKeys> found =
      folder_keys(false, marked("There is no key set in %s; import the signer's public key with: mites key import"));
  if (!found) return std::nullopt;
  const std::optional<FolderKey> chosen =
      choose_key(frame, found->keys, translated("Whose signature is it?"), key_dialog_title(paths));
  if (!chosen) return std::nullopt;
  const std::string path =
      path_in(found->folder, chosen->id + (chosen->has_public ? public_key_extension : private_key_extension));
  std::optional<KeyFileSummary> summary = read_quietly(path, summarize_key_file);
  if (!summary) return std::nullopt;
  return std::move(summary->key);
}

// What checking a file's signature found; cause says why it could not be checked.
struct Verification {
  enum class Kind { good, bad, no_signature, unreadable_signature, cancelled, not_hashed };
  Kind kind;
  std::string cause = {};
};

Verification verify(LongWork& work, const std::string& path, const std::string& sig, keyset& key) {
  const Result<std::string> text = read_signature_file(sig);
  if (!text && text.failure() == Failure::malformed_signature) return {Verification::Kind::no_signature};
  if (!text) return {Verification::Kind::unreadable_signature, describe(text)};
  std::optional<Result<SignatureVerdict>> verdict;
  {
    // As in the tool, the verdict speaks for the core: its messages on the
    // way (the transform's on a signature of another key) are kept out.
    const RecordingSink kept;
    verdict.emplace(verify_file(path, *text, key, work.progress()));
  }
  const Result<SignatureVerdict>& found = *verdict;
  if (found) return {*found == SignatureVerdict::good ? Verification::Kind::good : Verification::Kind::bad};
  switch (found.failure()) {
    case Failure::malformed_signature:
      return {Verification::Kind::no_signature};
    case Failure::cancelled:
      return {Verification::Kind::cancelled};
    default:
      return {Verification::Kind::not_hashed, describe(found)};
  }
}

wxString not_hashed_text(const std::string& path) {
  return wxString::Format(translated("%s could not be hashed, so its signature was not checked"), from_utf8(path));
}

void verify_one(wxWindow* frame, const std::string& path, keyset& key) {
  const std::string sig = signature_file_name(path);
  std::optional<Verification> found;
  {
    LongWork work(frame, translated("hashing"), file_name_of(path));
    found.emplace(verify(work, path, sig, key));
  }
  switch (found->kind) {
    case Verification::Kind::good:
      return say(wxString::Format(translated("signature OK: %s was signed by %s (%s)"), from_utf8(path),
                                  from_utf8(key.id), from_utf8(key.name)),
                 Severity::information);
    case Verification::Kind::bad:
      // The check worked; what it found is the warning.
      return say(wxString::Format(translated("BAD signature: %s"), from_utf8(path)), Severity::warning);
    case Verification::Kind::no_signature:
      return say(wxString::Format(translated("%s holds no signature"), from_utf8(sig)), Severity::failure);
    case Verification::Kind::unreadable_signature:
      return say(wxString::Format(translated("%s cannot be read: %s"), from_utf8(sig), from_utf8(found->cause)),
                 Severity::failure);
    case Verification::Kind::cancelled:
      return say(translated("cacelled by user"), Severity::information);
    case Verification::Kind::not_hashed:
      return say(not_hashed_text(path) + "\n" + from_utf8(path + ": " + found->cause), Severity::failure);
  }
}

ResultRow verification_row(const std::string& path, const std::string& sig, const Verification& found,
                           const keyset& key) {
  const auto not_verified = [&path](const wxString& cause) {
    return ResultRow{path, ResultRow::Kind::failed, tr("not verified"), "", to_utf8(cause)};
  };
  switch (found.kind) {
    case Verification::Kind::good:
      return ResultRow{path, ResultRow::Kind::done, tr("signature OK"), "",
                       to_utf8(wxString::Format(translated("signed by %s (%s)"), from_utf8(key.id),
                                                from_utf8(key.name)))};
    case Verification::Kind::bad:
      return ResultRow{path, ResultRow::Kind::failed, tr("BAD signature"), "", ""};
    case Verification::Kind::no_signature:
      return not_verified(wxString::Format(translated("%s holds no signature"), from_utf8(sig)));
    case Verification::Kind::unreadable_signature:
      return not_verified(
          wxString::Format(translated("%s cannot be read: %s"), from_utf8(sig), from_utf8(found.cause)));
    case Verification::Kind::cancelled:
      break;
    case Verification::Kind::not_hashed:
      return not_verified(not_hashed_text(path) + ": " + from_utf8(found.cause));
  }
  return ResultRow{path, ResultRow::Kind::cancelled, tr("cancelled")};
}

// Several signatures checked under one progress dialog, then one results list.
void verify_batch(wxWindow* frame, const std::vector<std::string>& paths, keyset& key) {
  std::vector<BatchFile> files;
  for (const std::string& path : paths) {
    files.push_back(BatchFile{path, translated("hashing"), [&path, &key](LongWork& work) {
                                const std::string sig = signature_file_name(path);
                                return verification_row(path, sig, verify(work, path, sig, key), key);
                              }});
  }
  run_listed_batch(frame, files);
}

}  // namespace

std::string file_verified_for(const std::string& given) {
  if (given.size() > signature_suffix.size() && has_suffix(given, signature_suffix)) {
    return given.substr(0, given.size() - signature_suffix.size());
  }
  return given;
}

void run_sign(wxWindow* frame, const std::vector<std::string>& paths) {
  run_own_key_command(frame, sign_command, paths);
}

void run_hybrid_decipher(wxWindow* frame, const std::vector<std::string>& paths) {
  run_own_key_command(frame, hybrid_decipher_command, paths);
}

bool is_hybrid_file_name(const std::string& path) {
  return path.size() > hybrid_suffix.size() && has_suffix(path, hybrid_suffix);
}

void run_verify(wxWindow* frame, const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& given : paths) files.push_back(file_verified_for(given));
  std::optional<keyset> key = signer_key(frame, files);
  if (!key) return;
  if (files.size() > 1) return verify_batch(frame, files, *key);
  for (const std::string& path : files) verify_one(frame, path, *key);
}

}  // namespace mites
