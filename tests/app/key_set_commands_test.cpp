// --sign and --verify in the window: key sets from the key folder, chosen
// once for all the files, a passphrase asked once; a box for one file, one
// results list for several.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "app/command_line.h"
#include "app/key_file_view.h"
#include "app/key_set_commands.h"
#include "app/long_work.h"
#include "app/toolkit_bridge.h"
#include "common/translate.h"
#include "common/wipe.h"
#include "gui_test_support.h"
#include "longnum/numtheory.h"
#include "pubkey/key_files.h"
#include "pubkey/key_generation.h"
#include "pubkey/protected_key.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

const std::string message_caption = "Message:";
const std::string golden_signed = "was signed by golden (Golden Owner)";

// Whether window or one of its children shows text in a label (the choice
// and text entry dialogs keep their question in no member of their own).
bool shows_text(const wxWindow* window, const std::string& text) {
  if (const auto* label = dynamic_cast<const wxStaticText*>(window); label != nullptr) {
    if (to_utf8(label->GetLabel()) == text) return true;
  }
  for (const wxWindow* child : window->GetChildren()) {
    if (shows_text(child, text)) return true;
  }
  return false;
}

// The list of key sets: checks the question and picks one of the ids.
class ChooseKey : public wxExpectModalBase<wxSingleChoiceDialog, ChooseKey> {
 public:
  ChooseKey(std::string question, std::vector<std::string> ids, std::string chosen)
      : question_(std::move(question)), ids_(std::move(ids)), chosen_(std::move(chosen)) {}

 protected:
  int OnInvoked(wxSingleChoiceDialog* dialog) const override {
    EXPECT_TRUE(shows_text(dialog, question_)) << question_;
    wxArrayString offered;
    for (const std::string& id : ids_) offered.push_back(from_utf8(id));
    const int index = offered.Index(from_utf8(chosen_));
    EXPECT_NE(index, wxNOT_FOUND) << chosen_ << " is not offered";
    dialog->SetSelection(index);
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "the list of key sets, answered with " + chosen_; }

 private:
  std::string question_;
  std::vector<std::string> ids_;
  std::string chosen_;
};

// The passphrase dialog, with its title and question, answered with typed.
class TypePassphrase : public wxExpectModalBase<wxPasswordEntryDialog, TypePassphrase> {
 public:
  TypePassphrase(std::string title, std::string question, std::string typed)
      : title_(std::move(title)), question_(std::move(question)), typed_(std::move(typed)) {}

 protected:
  int OnInvoked(wxPasswordEntryDialog* dialog) const override {
    EXPECT_EQ(to_utf8(dialog->GetTitle()), title_);
    EXPECT_TRUE(shows_text(dialog, question_)) << question_;
    dialog->SetValue(from_utf8(typed_));
    // What the dialog's own Ok does before it ends.
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "the passphrase dialog"; }

 private:
  std::string title_;
  std::string question_;
  std::string typed_;
};

// A key folder of its own ($XDG_DATA_HOME/mites/keys) for each test, the
// golden key set (unprotected) in it.
class KeySetCommandsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (const char* data_home = std::getenv("XDG_DATA_HOME")) saved_data_home_ = data_home;
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    keys_ = data_home_.path() / "mites" / "keys";
    fs::create_directories(keys_);
    // Reading a key set tests it with random numbers; no secret comes from
    // them, so the one-time warning about weak ones must stay pending.
    warning_was_pending_ = weak_random_warning_pending();
    set_weak_random_warning(true);
  }

  void TearDown() override {
    set_weak_random_warning(warning_was_pending_);
    if (saved_data_home_) {
      setenv("XDG_DATA_HOME", saved_data_home_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    FrameTest::TearDown();
  }

  void add_golden_key() {
    const std::string golden = MITES_GOLDEN_DIR;
    fs::copy_file(golden + "/golden.r_exp", keys_ / "golden.r_exp");
    fs::copy_file(golden + "/golden.r_key", keys_ / "golden.r_key");
    fs::permissions(keys_ / "golden.r_key", fs::perms::owner_read | fs::perms::owner_write);
  }

  // A fresh small key set "second" under passphrase, cheap to derive.
  void add_protected_key(const std::string& passphrase) {
    std::optional<keyset> key;
    {
      const KeyReadingQuiet quiet;
      key = make_keyset("second", "Second Owner", smallest_key_bits);
    }
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(write_public_key_file((keys_ / "second.r_exp").string(), *key, Replace::never).ok());
    const SecretBytes secret(reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size());
    const Result<void> written =
        write_protected_key_file((keys_ / "second.r_key").string(), *key, secret, Replace::never, least_key_derivation);
    ASSERT_TRUE(written.ok()) << describe(written);
  }

  std::string make_file(const std::string& name) {
    Bytes bytes(300);
    std::iota(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(name.size()));
    const std::string path = files_.file(name);
    test::write_file(path, bytes);
    return path;
  }

  void run(FileCommand command, const std::vector<std::string>& paths) {
    frame_->run_on_files(command, paths);
    pump_events(std::chrono::milliseconds(50));
  }

  test::TempDir data_home_;
  test::TempDir files_;
  fs::path keys_;
  std::optional<std::string> saved_data_home_;
  bool warning_was_pending_ = true;
};

// The only key set signs without a question; verifying takes a file or its
// ".rsg" name, a signature the tool made holds, and a changed file is found.
// One file has its box, several files one list.
TEST_F(KeySetCommandsTest, TheOnlyKeySetSignsAndVerifiesWithoutAQuestion) {
  add_golden_key();
  const std::string first = make_file("first.txt");
  const std::string second = make_file("second.txt");
  const ExpectResults signed_rows;
  wxTEST_DIALOG(run(FileCommand::sign, {first, second}), signed_rows);
  EXPECT_EQ(signed_rows.shown_rows(), (std::vector<std::string>{listed(first, "signed", first + ".rsg"),
                                                                listed(second, "signed", second + ".rsg")}));
  EXPECT_EQ(signed_rows.title(), "2 files done, 0 failed");
  const std::string single = make_file("single.txt");
  wxTEST_DIALOG(run(FileCommand::sign, {single}),
                ExpectMessage(written("signed", single + ".rsg"), message_caption, wxICON_INFORMATION));

  const std::string golden = MITES_GOLDEN_DIR;
  fs::copy_file(golden + "/golden.txt", files_.file("golden.txt"));
  fs::copy_file(golden + "/golden.txt.rsg", files_.file("golden.txt.rsg"));
  const ExpectResults verified;
  wxTEST_DIALOG(run(FileCommand::verify, {first + ".rsg", second, files_.file("golden.txt")}), verified);
  const std::string signer = "signed by golden (Golden Owner)";
  EXPECT_EQ(verified.shown_rows(), (std::vector<std::string>{listed(first, "signature OK", "", signer),
                                                             listed(second, "signature OK", "", signer),
                                                             listed(files_.file("golden.txt"), "signature OK", "",
                                                                    signer)}));
  wxTEST_DIALOG(run(FileCommand::verify, {single + ".rsg"}),
                ExpectMessage("signature OK: " + single + " " + golden_signed, message_caption, wxICON_INFORMATION));

  Bytes changed = test::read_file(second);
  changed.back() ^= 1;
  test::write_file(second, changed);
  test::write_file(first + ".rsg", test::text_bytes("no signature"));
  fs::remove(single + ".rsg");
  const ExpectResults found;
  wxTEST_DIALOG(run(FileCommand::verify, {second, first, single}), found);
  EXPECT_EQ(found.shown_rows(),
            (std::vector<std::string>{listed(second, "BAD signature"),
                                      listed(first, "not verified", "", first + ".rsg holds no signature"),
                                      listed(single, "not verified", "",
                                             single + ".rsg cannot be read: No such file or directory")}));
  EXPECT_EQ(found.title(), "0 files done, 3 failed");
  wxTEST_DIALOG(run(FileCommand::verify, {second}),
                ExpectMessage("BAD signature: " + second, message_caption, wxICON_WARNING));
  wxTEST_DIALOG(run(FileCommand::verify, {first}),
                ExpectMessage(first + ".rsg holds no signature", message_caption, wxICON_ERROR));
  EXPECT_TRUE(weak_random_warning_pending());
}

// With two key sets the user chooses once; a protected one asks its
// passphrase once, and a wrong one signs nothing.
TEST_F(KeySetCommandsTest, AChosenProtectedKeySetAsksItsPassphraseOnce) {
  add_golden_key();
  add_protected_key("the right passphrase");
  const std::string first = make_file("first.txt");
  const std::string second = make_file("second.txt");
  const std::vector<std::string> ids = {"golden", "second"};
  const std::string private_path = (keys_ / "second.r_key").string();
  const std::string question = "Passphrase of the key set second:";

  wxTEST_DIALOG(run(FileCommand::sign, {first, second}), ChooseKey("Sign with which key set?", ids, "second"),
                TypePassphrase("Key for 2 files", question, "a wrong one"),
                ExpectMessage(private_path + ": wrong passphrase", message_caption, wxICON_ERROR));
  EXPECT_EQ(files_.entries(), (std::vector<std::string>{"first.txt", "second.txt"}));

  wxTEST_DIALOG(run(FileCommand::sign, {first}), ChooseKey("Sign with which key set?", ids, "second"),
                TypePassphrase("Key for first.txt", question, "the right passphrase"),
                ExpectMessage(written("signed", first + ".rsg"), message_caption, wxICON_INFORMATION));
  wxTEST_DIALOG(run(FileCommand::verify, {first}), ChooseKey("Whose signature is it?", ids, "second"),
                ExpectMessage("signature OK: " + first + " was signed by second (Second Owner)", message_caption,
                              wxICON_INFORMATION));
  wxTEST_DIALOG(run(FileCommand::verify, {first}), ChooseKey("Whose signature is it?", ids, "golden"),
                ExpectMessage("BAD signature: " + first, message_caption, wxICON_WARNING));
}

// Every question and refusal comes before the key: an unreadable file is
// refused, a No keeps an existing signature, and with nothing left no key
// is looked for. Without a key set of one's own nothing is signed.
TEST_F(KeySetCommandsTest, RefusalsComeFirstAndNoKeySetSignsNothing) {
  const std::string kept = make_file("kept.txt");
  test::write_file(kept + ".rsg", test::text_bytes("an older signature"));
  const std::string missing = files_.file("missing.txt");
  wxTEST_DIALOG(run(FileCommand::sign, {missing}),
                ExpectMessage(failed("error signing", missing, "No such file or directory"), message_caption,
                              wxICON_ERROR));
  wxTEST_DIALOG(run(FileCommand::sign, {kept}),
                AnswerReplace("kept.txt.rsg exists already. Replace it?", message_caption, false));
  // Of several files, the refusals and the kept outputs are listed.
  const ExpectResults left_out;
  wxTEST_DIALOG(run(FileCommand::sign, {missing, kept}),
                AnswerReplace("kept.txt.rsg exists already. Replace it?", message_caption, false), left_out);
  EXPECT_EQ(left_out.shown_rows(),
            (std::vector<std::string>{listed(missing, "error signing", "", "No such file or directory"),
                                      listed(kept, "skipped", "", kept + ".rsg was kept")}));
  EXPECT_EQ(test::read_file(kept + ".rsg"), test::text_bytes("an older signature"));

  const std::string folder = keys_.string();
  wxTEST_DIALOG(run(FileCommand::sign, {make_file("page.txt")}),
                ExpectMessage("There is no key set of your own in " + folder + "; make one with: mites key new",
                              message_caption, wxICON_ERROR));
  wxTEST_DIALOG(run(FileCommand::verify, {kept}),
                ExpectMessage("There is no key set in " + folder +
                                  "; import the signer's public key with: mites key import",
                              message_caption, wxICON_ERROR));
  EXPECT_EQ(files_.entries(), (std::vector<std::string>{"kept.txt", "kept.txt.rsg", "page.txt"}));
}

// Dropped ".rsg" files are verified and "_rsa" files deciphered, after the
// other files, with the key set asked once for each group; --decipher takes
// "_rsa" files beside "_c3" ones. The golden files are the tool's own.
TEST_F(KeySetCommandsTest, DroppedSignaturesAndHybridFilesUseTheKeyFolder) {
  add_golden_key();
  const std::string golden = MITES_GOLDEN_DIR;
  const Bytes plain = test::read_file(golden + "/golden.txt");
  fs::create_directories(files_.path() / "signed");
  fs::create_directories(files_.path() / "sealed");
  const std::string signed_file = files_.file("signed/golden.txt");
  const std::string sealed = files_.file("sealed/golden.txt_rsa");
  fs::copy_file(golden + "/golden.txt", signed_file);
  fs::copy_file(golden + "/golden.txt.rsg", signed_file + ".rsg");
  fs::copy_file(golden + "/golden.txt_rsa", sealed);
  const std::string hashed = make_file("hashed.bin");

  wxTEST_DIALOG(frame_->open_files({sealed, signed_file + ".rsg", hashed}),
                AnswerEncipherOrHash(hashed, EncipherOrHash::hash),
                ExpectMessage(written("hash written", hashed + ".sig"), message_caption, wxICON_INFORMATION),
                ExpectMessage("signature OK: " + signed_file + " " + golden_signed, message_caption,
                              wxICON_INFORMATION),
                ExpectMessage(written("deciphered", files_.file("sealed/golden.txt")), message_caption,
                              wxICON_INFORMATION));
  EXPECT_EQ(test::read_file(files_.file("sealed/golden.txt")), plain);

  fs::remove(files_.file("sealed/golden.txt"));
  const std::string not_hybrid = make_file("notes_rsa");
  wxTEST_DIALOG(run(FileCommand::decipher, {not_hybrid}),
                ExpectMessage("Could not decipher file: its key record is damaged", "News:", wxICON_WARNING),
                ExpectMessage(failed("error deciphering", not_hybrid, "wrong key, or not an enciphered file"),
                              message_caption, wxICON_ERROR));
  // Of several files, the core's news goes to the file's row.
  const ExpectResults results;
  wxTEST_DIALOG(run(FileCommand::decipher, {not_hybrid, sealed}), results);
  EXPECT_EQ(results.shown_rows(),
            (std::vector<std::string>{listed(not_hybrid, "error deciphering", "",
                                             "Could not decipher file: its key record is damaged; "
                                             "wrong key, or not an enciphered file"),
                                      listed(sealed, "deciphered", files_.file("sealed/golden.txt"))}));
  EXPECT_EQ(results.title(), "1 files done, 1 failed");
  EXPECT_EQ(test::read_file(files_.file("sealed/golden.txt")), plain);
}

// Several files signed under one progress dialog: its Cancel stops the work,
// the files not done are listed as cancelled, and no signature is left.
TEST_F(KeySetCommandsTest, CancelStopsSigningSeveralFilesAndListsThemAsCancelled) {
  add_golden_key();
  const Bytes big(long_work_threshold + 1, 0x5a);
  const std::string one = files_.file("one.bin");
  const std::string two = files_.file("two.bin");
  test::write_file(one, big);
  test::write_file(two, big);
  ProgressDialogWatcher progress(true);
  const ExpectResults results;
  wxTEST_DIALOG(run(FileCommand::sign, {one, two}), results);
  EXPECT_TRUE(progress.cancel_pressed());
  EXPECT_EQ(progress.title(), "signing");
  EXPECT_NE(progress.message().find("(1/2)"), std::string::npos) << progress.message();
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(one, "cancelled"), listed(two, "cancelled")}));
  EXPECT_EQ(files_.entries(), (std::vector<std::string>{"one.bin", "two.bin"}));
}

// The words of the verified rows are looked up, as every text of the window is.
TEST_F(KeySetCommandsTest, TheRowsOfVerifiedFilesAreLookedUp) {
  add_golden_key();
  const std::string golden = MITES_GOLDEN_DIR;
  fs::copy_file(golden + "/golden.txt", files_.file("golden.txt"));
  fs::copy_file(golden + "/golden.txt.rsg", files_.file("golden.txt.rsg"));
  const std::string bad = make_file("bad.txt");
  fs::copy_file(golden + "/golden.txt.rsg", bad + ".rsg");
  const std::string none = make_file("none.txt");
  test::write_file(none + ".rsg", test::text_bytes("no signature"));
  // Only the words of the list are marked: a file-format literal such as the
  // signature's "rsg: " goes through the same lookup and must stay itself.
  const std::string mark = "[tr]";
  const std::set<std::string_view> words = {"signature OK", "signed by %s (%s)", "BAD signature", "not verified",
                                            "%s holds no signature", "%zu files done, %zu failed"};
  Translator previous = set_translator([&](std::string_view text) {
    return words.contains(text) ? mark + std::string(text) : std::string(text);
  });
  const ExpectResults results;
  wxTEST_DIALOG(run(FileCommand::verify, {files_.file("golden.txt"), bad, none}), results);
  set_translator(std::move(previous));
  EXPECT_EQ(results.shown_rows(),
            (std::vector<std::string>{
                listed(files_.file("golden.txt"), mark + "signature OK", "", mark + "signed by golden (Golden Owner)"),
                listed(bad, mark + "BAD signature"),
                listed(none, mark + "not verified", "", mark + none + ".rsg holds no signature")}));
  EXPECT_EQ(results.title(), mark + "1 files done, 2 failed");
}

TEST(SignatureNames, AFileIsVerifiedByItselfOrItsSignatureName) {
  struct Case {
    const char* given;
    const char* file;
  };
  for (const Case& test : {Case{"/x/a.txt.rsg", "/x/a.txt"}, Case{"/x/a.txt", "/x/a.txt"}, Case{".rsg", ".rsg"},
                           Case{"a.rsg.sig", "a.rsg.sig"}}) {
    EXPECT_EQ(file_verified_for(test.given), test.file);
  }
}

}  // namespace
}  // namespace mites::gui_test
