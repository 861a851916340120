// The hash command: file chooser, the hash's messages and the ".sig" file.
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <wx/config.h>

#include "app/ids.h"
#include "app/long_work.h"
#include "app/toolkit_bridge.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

using test::Bytes;

// The "News:" warning shown for small files; the three-byte abc file and the 40-byte shrinking
// file both expect it, while the 66-byte file does not.
const std::string too_small_warning = "warning!!\n File is too small!!\npatching necessary";

class HashCommandTest : public FrameTest {
 protected:
  // Each test gets its own temporary folder, so the entries() checks see only the files that test
  // made.
  test::TempDir folder_;
};

TEST_F(HashCommandTest, HashOfAbcWritesTheReferenceSigFile) {
  const std::string path = folder_.file("abc.txt");
  test::write_file(path, test::text_bytes("abc"));
  wxTEST_DIALOG(run_command(ID_MENU_HASH), ChooseFile(path),
                ExpectMessage(too_small_warning, "News:", wxICON_WARNING),
                ExpectMessage(written("hash written", path + ".sig"), "Message:", wxICON_INFORMATION));
  // The .sig file holds the label and the digest in decimal on one line, with no trailing newline.
  EXPECT_EQ(test::read_file(path + ".sig"),
            test::text_bytes("hashing_mites_65: 2087279131650863650686823965202634764627353411023974000954664372599"
                             "816499665980945808099037874145685101718301616200681102819802307424745878024168380898"
                             "658794"));
}

TEST_F(HashCommandTest, HashOfA66ByteFileTakesTheBlockPathWithoutWarning) {
  const std::string path = folder_.file("counting.bin");
  Bytes counting(66);
  // The bytes are 0, 1, …, 65: one more than the 65 in the label and over the sixty bytes that
  // take the short path, so no too-small warning is expected.
  std::iota(counting.begin(), counting.end(), 0);
  test::write_file(path, counting);
  // The older 500-byte .sig is longer than the new text, so the exact comparison below also shows
  // that replacing it drops its tail.
  test::write_file(path + ".sig", Bytes(500, 'x'));
  wxTEST_DIALOG(run_command(ID_MENU_HASH), ChooseFile(path),
                AnswerReplace("counting.bin.sig exists already. Replace it?", "Message:", true),
                ExpectMessage(written("hash written", path + ".sig"), "Message:", wxICON_INFORMATION));
  EXPECT_EQ(test::read_file(path + ".sig"),
            test::text_bytes("hashing_mites_65: 1943336618506810332006556677497832565843305125600055917917424399749"
                             "082775139303183707403934156569506876379809493119199386757475192174794301320263587384"
                             "905901"));
}

TEST_F(HashCommandTest, EmptyFileIsReportedAndGetsNoSigFile) {
  const std::string path = folder_.file("empty");
  test::write_file(path, {});
  wxTEST_DIALOG(run_command(ID_MENU_HASH), ChooseFile(path),
                ExpectMessage("File is empty: \n nothing to hash, no hashtext written", "News:", wxICON_WARNING),
                ExpectMessage(failed("no hash written", path, "the file is empty: nothing to hash"), "Message:",
                              wxICON_ERROR));
  // Only the source file remains: an empty file gets no .sig, not even an empty one.
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"empty"});
}

// The choosers open in the folder of the last file chosen, in this run and
// the next (the folder is kept in the configuration file).
TEST_F(HashCommandTest, ChoosersOpenWhereTheLastFileWasChosen) {
  test::TempDir other;
  const std::string path = other.file("empty");
  test::write_file(path, {});
  wxTEST_DIALOG(run_command(ID_MENU_HASH), ChooseFile(path),
                ExpectMessage("File is empty: \n nothing to hash, no hashtext written", "News:", wxICON_WARNING),
                ExpectMessage(failed("no hash written", path, "the file is empty: nothing to hash"), "Message:",
                              wxICON_ERROR));
  // The check command's chooser must open in the other folder, where the hash chooser last picked
  // a file; cancelling it ends the command.
  wxTEST_DIALOG(run_command(ID_MENU_CHECK), CancelChooser(other.path().string()));
  // Flushing first makes the read below see what was written to the configuration file, not only
  // what is held in memory.
  wxConfigBase::Get()->Flush();
  wxString kept;
  EXPECT_TRUE(wxConfigBase::Get()->Read("/choosers/last_folder", &kept));
  EXPECT_EQ(to_utf8(kept), other.path().string());
}

TEST_F(HashCommandTest, CancelledLongHashLeavesAnOlderSigFileAsItWas) {
  const std::string path = folder_.file("big.bin");
  // The fixed seed makes the file's contents the same on every run.
  std::mt19937_64 generator(11);
  // One byte over long_work_threshold, so the hash runs as long work with a progress dialog that
  // can be cancelled.
  test::write_file(path, test::random_bytes(generator, long_work_threshold + 1));
  const Bytes older = test::text_bytes("hashing_mites_65: 42");
  test::write_file(path + ".sig", older);

  ProgressDialogWatcher progress(true);
  wxTEST_DIALOG(run_command(ID_MENU_HASH), ChooseFile(path),
                AnswerReplace("big.bin.sig exists already. Replace it?", "Message:", true),
                ExpectMessage("cacelled by user", "Message:", wxICON_INFORMATION));
  EXPECT_TRUE(progress.cancel_pressed());
  EXPECT_EQ(progress.title(), "hashing");
  // The cancelled hash leaves no extra file in the folder.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"big.bin", "big.bin.sig"}));
  EXPECT_EQ(test::read_file(path + ".sig"), older);
}

// A file that shrinks while it is hashed (another program truncates it):
// the read comes up short, so the digest would not be the file's.
TEST_F(HashCommandTest, AReadErrorWritesNoSigFileAndKeepsAnOlderOne) {
  const Bytes older = test::text_bytes("hashing_mites_65: 42");
  // The same read error is tried with no .sig yet and with an older one, which also brings the
  // replace question.
  for (const bool with_older : {false, true}) {
    SCOPED_TRACE(with_older ? "an older .sig file" : "no .sig file yet");
    // A fresh folder each round, so the first round's files cannot affect the second.
    test::TempDir folder;
    const std::string path = folder.file("shrinking.txt");
    test::write_file(path, test::text_bytes("sixty bytes or fewer take the short path"));
    if (with_older) test::write_file(path + ".sig", older);

    // The warning comes after the file has been opened and measured, before anything is read.
    const ExpectMessage warning = ExpectMessage(too_small_warning, "News:", wxICON_WARNING).meanwhile([&] {
      // Cutting the file to one byte while the warning is shown, after its size was taken, makes
      // the later read come up short.
      std::filesystem::resize_file(path, 1);
    });
    // The sequence is built at run time because the replace question comes only when an older .sig
    // exists; run_with_dialogs then takes that list.
    DialogSequence expected = dialogs(ChooseFile(path));
    if (with_older) {
      expected.push_back(
          std::make_shared<AnswerReplace>("shrinking.txt.sig exists already. Replace it?", "Message:", true));
    }
    for (const auto& dialog :
         dialogs(warning, ExpectMessage("Error reading File 8-O", "News:", wxICON_WARNING),
                 ExpectMessage(failed("no hash written", path, "read error"), "Message:", wxICON_ERROR))) {
      expected.push_back(dialog);
    }
    run_with_dialogs([&] { run_command(ID_MENU_HASH); }, expected);

    if (with_older) {
      EXPECT_EQ(test::read_file(path + ".sig"), older);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path + ".sig"));
    }
  }
}

}  // namespace
}  // namespace mites::gui_test
