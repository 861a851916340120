// Several files at once: one key, one progress, one results list instead of
// a box for each file; dropped folders walked as the tool's -r walks them.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/dnd.h>

#include "app/batch_notice.h"
#include "app/ids.h"
#include "app/long_work.h"
#include "app/results_list.h"
#include "app/toolkit_bridge.h"
#include "common/folder_walk.h"
#include "common/news.h"
#include "hash/file_hash.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

const std::string key = "one key for the batch";
// The hash core's warning for a small file, its line ends made spaces in the list.
const std::string small_warning = "warning!!  File is too small!! patching necessary";

// Each test gets a fresh TempDir in folder_. Notices the app would send are collected in notices_
// instead of being shown.
class ResultsListTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The app's notice settings are copied here so TearDown can put them back. The send lambda
    // below captures this, so it must not stay installed once the fixture is gone.
    saved_notice_ = batch_notice();
    // No test shows a real notification; a batch counts as long only where a test says so.
    batch_notice().send = [this](wxWindow*, const wxString&, const wxString& text) {
      notices_.push_back(to_utf8(text));
    };
    // With a one-hour threshold no test batch counts as long. Only the test that restores
    // saved_notice_.after can trigger a notice.
    batch_notice().after = std::chrono::hours(1);
  }
  void TearDown() override {
    batch_notice() = saved_notice_;
    FrameTest::TearDown();
  }

  // Parent folders are created first, so names with slashes such as "walked/inner/deep" make their
  // subfolders.
  std::string make_file(const std::string& name, const Bytes& content) {
    const std::string path = folder_.file(name);
    fs::create_directories(fs::path(path).parent_path());
    test::write_file(path, content);
    return path;
  }

  // An enciphered copy of plain_ named name + "_c3", without its plain file.
  std::string make_enciphered(const std::string& name) {
    // The core writes plain + "_c3". Removing the plain file means deciphering recreates it, and
    // no question about replacing an existing output comes up.
    const std::string plain = make_file(name, plain_);
    encipher_with_core(plain, key);
    fs::remove(plain);
    return plain + "_c3";
  }

  void drop(const std::vector<std::string>& paths) {
    // A drop is simulated by calling the frame's drop target directly at point (10,10). ASSERT_NE
    // returns from drop at once if the frame has no file drop target.
    auto* target = dynamic_cast<wxFileDropTarget*>(frame_->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString names;
    for (const std::string& path : paths) names.push_back(from_utf8(path));
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
    // Events are pumped for 100 ms so the work queued by the drop gets to run before the test
    // checks anything.
    pump_events(std::chrono::milliseconds(100));
  }

  test::TempDir folder_;
  const Bytes plain_ = test::text_bytes("A page among many, dropped on the window together.\n");
  std::vector<std::string> notices_;
  BatchNotice saved_notice_;
};

TEST_F(ResultsListTest, ThreeDroppedFilesAskForTheKeyOnceAndEndInOneList) {
  const std::vector<std::string> names = {"first", "second", "third"};
  std::vector<std::string> dropped;
  for (const std::string& name : names) dropped.push_back(make_enciphered(name));

  // Exactly these two dialogs: any box for a file would fail the test.
  const ExpectResults results;
  // wxTEST_DIALOG expects the key dialog and then the results dialog, in that order, while drop
  // runs. Any other dialog fails the test.
  wxTEST_DIALOG(drop(dropped), AnswerKeyDialog(KeyAction::ok_button, key), results);
  std::vector<std::string> expected;
  // Rows are expected in the order the files were dropped. Each row lists the enciphered name and
  // the restored plain file.
  for (const std::string& name : names) expected.push_back(listed(folder_.file(name + "_c3"), "deciphered",
                                                               folder_.file(name)));
  EXPECT_EQ(results.shown_rows(), expected);
  EXPECT_EQ(results.title(), "3 files done, 0 failed");
  for (const std::string& name : names) EXPECT_EQ(test::read_file(folder_.file(name)), plain_) << name;
  // This holds because SetUp made the long-batch threshold one hour.
  EXPECT_TRUE(notices_.empty()) << "a short batch sends no notification";
}

// The batch is timed with the notice's clock, here one that moves on by step
// at each reading: the batch took step. Only one longer than the five seconds
// the window waits, ended while the window is not active, sends one notice.
TEST_F(ResultsListTest, ALongBatchNotifiesOnceOnlyWhenTheWindowIsNotActive) {
  struct Case {
    std::chrono::seconds step;
    bool active;
    std::vector<std::string> notices;
  };
  // bad_c3 fails, so two of three files succeed and the title reads "2 files done, 1 failed". A 6
  // s batch exceeds the 5 s wait. A 4 s batch does not, and an active window suppresses the
  // notice.
  const Case cases[] = {{std::chrono::seconds(6), false, {"2 files done, 1 failed"}},
                        {std::chrono::seconds(6), true, {}},
                        {std::chrono::seconds(4), false, {}}};
  batch_notice().after = saved_notice_.after;
  for (const Case& test_case : cases) {
    SCOPED_TRACE(testing::Message() << test_case.step.count() << " s, active " << test_case.active);
    notices_.clear();
    // The clock is shared by the lambda's copies. Each reading adds step: a first reading of t+6
    // and a second of t+12 make a batch that took 6 s.
    auto reading = std::make_shared<std::chrono::steady_clock::time_point>();
    batch_notice().now = [reading, step = test_case.step] { return *reading += step; };
    batch_notice().window_active = [&test_case](wxWindow*) { return test_case.active; };
    const std::string good = make_enciphered("good");
    const std::string other = make_enciphered("other");
    // This name ends in _c3, so it is taken for deciphering, but its content is not enciphered, so
    // it is the one failed file.
    const std::string bad = make_file("bad_c3", test::text_bytes("not enciphered"));
    wxTEST_DIALOG(drop({good, other, bad}), AnswerKeyDialog(KeyAction::ok_button, key), ExpectResults());
    EXPECT_EQ(notices_, test_case.notices);
    // The folder is emptied between cases so the next case's files start without old outputs
    // beside them.
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
  }
}

// Several files chosen through a menu command run as several dropped files
// do: the key asked once, one list, no box for any file.
TEST_F(ResultsListTest, SeveralChosenFilesAskForTheKeyOnceAndEndInOneList) {
  struct Case {
    wxWindowID command;
    bool keyed;
    // chosen maps a plain file to what the file chooser returns. written maps it to the output the
    // row should name; none means no output.
    std::string (*chosen)(const std::string& file);
    const char* outcome;
    std::string (*written)(const std::string& file);
    std::string note;
  };
  const auto same = [](const std::string& file) { return file; };
  const auto none = [](const std::string&) { return std::string(); };
  // plain_ is small, so hashing and checking both carry the core's small-file warning as the row's
  // note. Enciphering and deciphering carry no note.
  const Case cases[] = {
      {ID_MENU_ENCIPHER, true, same, "enciphered", [](const std::string& file) { return file + "_c3"; }, ""},
      {ID_MENU_DECIPHER, true, [](const std::string& file) { return file + "_c3"; }, "deciphered", same, ""},
      {ID_MENU_HASH, false, same, "hash written", [](const std::string& file) { return file + ".sig"; },
       small_warning},
      {ID_MENU_CHECK, false, [](const std::string& file) { return file + ".sig"; }, "unchanged", none,
       small_warning},
  };
  const std::vector<std::string> names = {"chosen_a", "chosen_b", "chosen_c"};
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.outcome);
    std::vector<std::string> chosen;
    std::vector<std::string> expected;
    for (const std::string& name : names) {
      const std::string file = make_file(name, plain_);
      // Deciphering needs the enciphered copy without its plain file, as make_enciphered gives.
      if (test_case.command == ID_MENU_DECIPHER) {
        encipher_with_core(file, key);
        fs::remove(file);
      }
      if (test_case.command == ID_MENU_CHECK) {
        RecordingSink quiet;
        // Checking needs an existing .sig. Replace::never writes it only because none exists yet.
        ASSERT_TRUE(write_sigfile(file, {}, Replace::never).ok());
      }
      chosen.push_back(test_case.chosen(file));
      // A deciphered file is listed by its enciphered name, a checked one by itself.
      const std::string listed_file = test_case.command == ID_MENU_DECIPHER ? chosen.back() : file;
      expected.push_back(listed(listed_file, test_case.outcome, test_case.written(file), test_case.note));
    }
    const ExpectResults results;
    // First the chooser returns all three files, then the key dialog for keyed commands only, then
    // the one results list.
    DialogSequence sequence = dialogs(ChooseFile(chosen));
    if (test_case.keyed) sequence.push_back(std::make_shared<AnswerKeyDialog>(KeyAction::ok_button, key));
    sequence.push_back(std::make_shared<ExpectResults>(results));
    run_with_dialogs([&] { run_command(test_case.command); }, sequence);
    EXPECT_EQ(results.shown_rows(), expected);
    EXPECT_EQ(results.title(), "3 files done, 0 failed");
    // Every command leaves the plain file with its original bytes. Deciphering recreates it; the
    // others never touch it.
    for (const std::string& name : names) {
      EXPECT_EQ(test::read_file(folder_.file(name)), plain_) << name;
    }
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
  }
}

// Leaving the key dialog of several chosen files ends the command: nothing is
// written and no list follows.
TEST_F(ResultsListTest, SeveralChosenFilesWithoutAKeyAreLeftAlone) {
  const std::string first = make_file("first", plain_);
  const std::string second = make_file("second", plain_);
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(std::vector<std::string>{first, second}),
                AnswerKeyDialog(KeyAction::abort_button, key));
  // Only the two chosen files remain: aborting the key dialog wrote no _c3 output.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ResultsListTest, ADroppedFolderIsWalkedAndWhatItPassesOverIsListed) {
  const std::string top = make_enciphered("walked/top");
  const std::string deep = make_enciphered("walked/inner/deep");
  const std::string link = folder_.file("walked/link");
  // The link points at top, which is deciphered once through its real path. The link itself is
  // listed as skipped, not followed.
  fs::create_symlink(top, link);
  const std::string fifo = folder_.file("walked/pipe");
  // A named pipe is not a regular file, so the walk passes over it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const ExpectResults results;
  wxTEST_DIALOG(drop({folder_.file("walked")}), AnswerKeyDialog(KeyAction::ok_button, key), results);
  const std::string link_reason = describe(PassedOver{link, PassedOver::Why::symbolic_link});
  const std::string fifo_reason = describe(PassedOver{fifo, PassedOver::Why::not_regular_file});
  // The comparison is order-sensitive: the two deciphered files, deep before top, come ahead of
  // the two skipped entries.
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{
                                      listed(deep, "deciphered", folder_.file("walked/inner/deep")),
                                      listed(top, "deciphered", folder_.file("walked/top")),
                                      listed(link, "skipped", "", link_reason),
                                      listed(fifo, "skipped", "", fifo_reason),
                                  }));
  EXPECT_EQ(test::read_file(folder_.file("walked/inner/deep")), plain_);
  // The link is still a symbolic link, so the walk neither followed nor replaced it.
  EXPECT_TRUE(fs::is_symlink(link));
}

// A folder given with a command takes the files that command takes, as -r does.
TEST_F(ResultsListTest, AFolderGivenWithACommandTakesTheFilesOfThatCommand) {
  const std::string enciphered = make_enciphered("given/sealed");
  const std::string checked = make_file("given/checked", plain_);
  {
    RecordingSink quiet;
    ASSERT_TRUE(write_sigfile(checked, {}, Replace::never).ok());
  }
  const ExpectResults deciphered;
  const ExpectResults checked_rows;
  // The folder holds an enciphered file and a checked file with its .sig. Deciphering the folder
  // lists only the _c3 file.
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::decipher, {folder_.file("given")}); },
                   dialogs(AnswerKeyDialog(KeyAction::ok_button, key), deciphered));
  EXPECT_EQ(deciphered.shown_rows(),
            std::vector<std::string>{listed(enciphered, "deciphered", folder_.file("given/sealed"))});
  // Checking the same folder lists only the file whose .sig it found. The _c3 file and the
  // deciphered file are left out.
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::check, {folder_.file("given")}); },
                   dialogs(checked_rows));
  // The hash's warning about a small file is the row's note.
  EXPECT_EQ(checked_rows.shown_rows(), std::vector<std::string>{listed(checked, "unchanged", "", small_warning)});
}

TEST_F(ResultsListTest, CopyPutsTheListOnTheClipboardAsTabSeparatedLines) {
  const std::string first = make_file("abc", test::text_bytes("abc"));
  // The tab in this name becomes a space in the clipboard text, giving folder/"de f".
  const std::string second = make_file("de\tf", test::text_bytes("def"));
  const ExpectResults results(true);
  // Plain files dropped together bring up one encipher-or-hash question per file. Both are
  // answered hash, so no key dialog follows.
  wxTEST_DIALOG(drop({first, second}), AnswerEncipherOrHash(first, EncipherOrHash::hash),
                AnswerEncipherOrHash(second, EncipherOrHash::hash), results);
  // The core's warning about a small file goes to the file's row, not to a box.
  std::string expected = "File\tOutcome\tFile written\tCause\n";
  expected.append(first).append("\thash written\t").append(first).append(".sig\t").append(small_warning).append("\n");
  expected.append(folder_.file("de f")).append("\thash written\t").append(folder_.file("de f"));
  expected.append(".sig\t").append(small_warning).append("\n");
  EXPECT_EQ(results.clipboard(), expected);
}

TEST_F(ResultsListTest, RefusalsAndKeptOutputsAreListedAndNothingIsReplacedWithoutAYes) {
  const std::string kept = make_file("kept", plain_);
  make_file("kept_c3", test::text_bytes("an older output"));
  const std::string fresh = make_file("fresh", plain_);
  const std::string odd = make_file("odd_name", plain_);
  const ExpectResults results;
  // kept already has kept_c3, so a replace question comes first. Answering no keeps the older
  // output, and the key is then asked only for fresh.
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::encipher, {kept, fresh}); },
                   dialogs(AnswerReplace("kept_c3 exists already. Replace it?", "Message:", false),
                           AnswerKeyDialog(KeyAction::ok_button, key), results));
  // fresh's row comes before kept's even though kept was given first.
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(fresh, "enciphered", fresh + "_c3"),
                                                            listed(kept, "skipped", "", kept + "_c3 was kept")}));
  EXPECT_EQ(test::read_file(kept + "_c3"), test::text_bytes("an older output"));

  // Only refusals: no key is asked for, the list says why.
  const ExpectResults refused;
  // Neither name ends in _c3, so both are refused before any key dialog. Only the results list
  // appears.
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::decipher, {odd, kept}); }, dialogs(refused));
  EXPECT_EQ(refused.shown_rows(),
            (std::vector<std::string>{listed(odd, "error deciphering", "", "its name does not end in _c3"),
                                      listed(kept, "error deciphering", "", "its name does not end in _c3")}));
}

TEST_F(ResultsListTest, CancelStopsTheBatchAndListsTheRestAsCancelled) {
  // The fixed seed makes the content reproducible. One byte over long_work_threshold makes each
  // file long work, so a progress dialog is shown for it.
  std::mt19937_64 generator(11);
  const Bytes big = test::random_bytes(generator, long_work_threshold + 1);
  const std::string one = make_file("one.bin", big);
  const std::string two = make_file("two.bin", big);
  ProgressDialogWatcher progress(true);
  const ExpectResults results;
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::encipher, {one, two}); },
                   dialogs(AnswerKeyDialog(KeyAction::ok_button, key), results));
  EXPECT_TRUE(progress.cancel_pressed());
  EXPECT_EQ(progress.title(), "enciphering");
  // "(1/2)" in the message shows the cancel came while the first of the two files was running.
  EXPECT_NE(progress.message().find("(1/2)"), std::string::npos) << progress.message();
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(one, "cancelled"), listed(two, "cancelled")}));
  // Both files are listed as cancelled and no _c3 output is left in the folder.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"one.bin", "two.bin"}));
}

TEST(ResultsText, ColumnsAreTabSeparatedAndTabsOrLineEndsInsideThemBecomeSpaces) {
  const std::vector<ResultRow> rows = {
      {"a\tb", ResultRow::Kind::done, "enciphered", "a\tb_c3", ""},
      {"c", ResultRow::Kind::failed, "error deciphering", "", "one\nline"},
  };
  // Worked example: "a\tb" becomes "a b" and "one\nline" becomes "one line". A row with an empty
  // cause still ends in a tab before its newline.
  EXPECT_EQ(results_text(rows),
            "File\tOutcome\tFile written\tCause\na b\tenciphered\ta b_c3\t\nc\terror deciphering\t\tone line\n");
}

}  // namespace
}  // namespace mites::gui_test
