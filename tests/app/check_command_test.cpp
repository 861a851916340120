// The check command: a file hashed again and compared with its ".sig" file,
// chosen either way, and the reasons it gives when it cannot compare.
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "app/ids.h"
#include "app/long_work.h"
#include "common/news.h"
#include "hash/file_hash.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Caption of every result message box these tests expect; the warning about a file that cannot be
// opened for hashing carries "News:" instead.
const std::string message_caption = "Message:";

// Both verdicts name the file and its ".sig": for "/t/report.bin" the first gives "OK:
// /t/report.bin is unchanged since /t/report.bin.sig was written".
std::string unchanged(const std::string& path) { return "OK: " + path + " is unchanged since " + path + ".sig was written"; }
std::string changed(const std::string& path) { return "FAILED: " + path + " has changed since " + path + ".sig was written"; }

// Each test gets its own temporary folder in folder_, and hashed_file writes its files there.
class CheckCommandTest : public FrameTest {
 protected:
  // A file long enough for the hash's block path (no warning), with its ".sig" file written by the core.
  std::string hashed_file(const std::string& name) {
    const std::string path = folder_.file(name);
    Bytes content(200);
    // Values 7 to 206 across the 200 bytes, so no byte wraps and every byte differs from its
    // neighbours.
    std::iota(content.begin(), content.end(), 7);
    test::write_file(path, content);
    RecordingSink quiet;
    // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void; a
    // failed write still fails the test.
    EXPECT_TRUE(write_sigfile(path, {}, Replace::allowed).ok());
    return path;
  }

  test::TempDir folder_;
};

// Choosing both the file and its .sig asks for the one check of the file.
TEST_F(CheckCommandTest, SaysOkForAnUnchangedFileAndFailedForAChangedOneChosenEitherWay) {
  // Which names are handed to the chooser: the data file, its ".sig", or both.
  enum class Chosen { file, sig, both };
  struct Case {
    const char* name;
    Chosen chosen;
    bool change;
    bool editor_line_end;  // an editor added a line end to the .sig
  };
  for (const Case& test : {Case{"the .sig chosen, unchanged", Chosen::sig, false, false},
                           Case{"the file chosen, unchanged", Chosen::file, false, false},
                           Case{"the .sig chosen, one byte changed", Chosen::sig, true, false},
                           Case{"the file chosen, one byte changed", Chosen::file, true, false},
                           Case{"a .sig with a line end, unchanged", Chosen::sig, false, true},
                           Case{"a .sig with a line end, changed", Chosen::file, true, true},
                           Case{"both chosen, unchanged", Chosen::both, false, false},
                           Case{"both chosen, one byte changed", Chosen::both, true, false}}) {
    SCOPED_TRACE(test.name);
    // Every case rewrites report.bin and, with Replace::allowed, its .sig, so no case inherits an
    // earlier case's changed byte or added line end.
    const std::string path = hashed_file("report.bin");
    if (test.editor_line_end) {
      // The line end is added before sig_before is taken, so the later comparison shows that
      // checking leaves even an edited .sig untouched.
      Bytes text = test::read_file(path + ".sig");
      text.push_back('\n');
      test::write_file(path + ".sig", text);
    }
    const Bytes sig_before = test::read_file(path + ".sig");
    if (test.change) {
      Bytes content = test::read_file(path);
      // Flips the lowest bit of byte 150 (value 157 becomes 156), the smallest change the hash
      // must still catch.
      content[150] ^= 1;
      test::write_file(path, content);
    }
    std::vector<std::string> chosen;
    // With Chosen::both both names are pushed, and the single expected message shows that they
    // lead to one check.
    if (test.chosen != Chosen::sig) chosen.push_back(path);
    if (test.chosen != Chosen::file) chosen.push_back(path + ".sig");
    wxTEST_DIALOG(run_command(ID_MENU_CHECK), ChooseFile(chosen),
                  test.change ? ExpectMessage(changed(path), message_caption, wxICON_WARNING)
                              : ExpectMessage(unchanged(path), message_caption, wxICON_INFORMATION));
    EXPECT_EQ(test::read_file(path + ".sig"), sig_before) << "checking writes nothing";
    // Only the two files remain: the check leaves no extra or temporary file behind.
    EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"report.bin", "report.bin.sig"}));
  }
}

TEST_F(CheckCommandTest, ASigFileThatCannotBeReadOrHoldsNoHashIsNamedAndNothingIsHashed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& sig)> spoil;
    std::string reason;
  };
  // One line end after the digits is accepted, so the case that spoils the .sig adds two; 5000
  // digits exceeds any .sig the core writes.
  const std::vector<Case> cases = {
      {"no .sig file", [](const std::string& sig) { fs::remove(sig); }, " cannot be read: No such file or directory"},
      {"a folder of that name",
       [](const std::string& sig) {
         fs::remove(sig);
         fs::create_directory(sig);
       },
       " cannot be read: not a regular file"},
      {"two line ends after the digits (one is an editor's and allowed)",
       [](const std::string& sig) {
         Bytes text = test::read_file(sig);
         text.push_back('\n');
         text.push_back('\n');
         test::write_file(sig, text);
       },
       " holds no hash of hashing mites"},
      {"another text", [](const std::string& sig) { test::write_file(sig, test::text_bytes("hello")); },
       " holds no hash of hashing mites"},
      {"longer than any .sig text",
       [](const std::string& sig) { test::write_file(sig, Bytes(5000, '1')); }, " holds no hash of hashing mites"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh folder per case, so Replace::never finds no .sig left by an earlier case.
    test::TempDir folder;
    const std::string path = folder.file("data");
    test::write_file(path, Bytes(300, 'd'));
    {
      RecordingSink quiet;
      ASSERT_TRUE(write_sigfile(path, {}, Replace::never).ok());
    }
    // The .sig is spoiled only after a good one was written, so the "no .sig file" case has
    // something to remove.
    test.spoil(path + ".sig");
    // No progress dialog and no warning of the hash: the file is never opened.
    wxTEST_DIALOG(run_command(ID_MENU_CHECK), ChooseFile(path),
                  ExpectMessage(path + ".sig" + test.reason, message_caption, wxICON_ERROR));
  }
}

TEST_F(CheckCommandTest, AFileThatCannotBeHashedIsNotCalledChanged) {
  // The data file is removed after its .sig exists: the check must report a hashing failure, not a
  // change.
  const std::string path = hashed_file("gone.bin");
  fs::remove(path);
  wxTEST_DIALOG(run_command(ID_MENU_CHECK), ChooseFile(path + ".sig"),
                ExpectMessage("plaintext \n not opened error", "News:", wxICON_WARNING),
                ExpectMessage(path + " could not be hashed, so it was not checked against " + path + ".sig\n" +
                                  path + ": No such file or directory",
                              message_caption, wxICON_ERROR));
}

TEST_F(CheckCommandTest, CancelledLongCheckSaysSoAndNothingElse) {
  const std::string path = folder_.file("big.bin");
  // Seed 5 gives the same content on every run; one byte over long_work_threshold makes the check
  // run as long work with a progress dialog.
  std::mt19937_64 generator(5);
  test::write_file(path, test::random_bytes(generator, long_work_threshold + 1));
  {
    RecordingSink quiet;
    ASSERT_TRUE(write_sigfile(path, {}, Replace::never).ok());
  }
  // The watcher's record is read afterwards: cancel must have been pressed on a dialog titled
  // "hashing".
  ProgressDialogWatcher progress(true);
  wxTEST_DIALOG(run_command(ID_MENU_CHECK), ChooseFile(path + ".sig"),
                ExpectMessage("cacelled by user", message_caption, wxICON_INFORMATION));
  EXPECT_TRUE(progress.cancel_pressed());
  EXPECT_EQ(progress.title(), "hashing");
}

}  // namespace
}  // namespace mites::gui_test
