// Several files at once: one key, one progress, one results list instead of
// a box for each file; dropped folders walked as the tool's -r walks them.
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <wx/dnd.h>

#include "app/batch_notice.h"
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

class ResultsListTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    saved_notice_ = batch_notice();
    // No test shows a real notification; a batch counts as long only where a test says so.
    batch_notice().send = [this](wxWindow*, const wxString&, const wxString& text) {
      notices_.push_back(to_utf8(text));
    };
    batch_notice().after = std::chrono::hours(1);
  }
  void TearDown() override {
    batch_notice() = saved_notice_;
    FrameTest::TearDown();
  }

  std::string make_file(const std::string& name, const Bytes& content) {
    const std::string path = folder_.file(name);
    fs::create_directories(fs::path(path).parent_path());
    test::write_file(path, content);
    return path;
  }

  // An enciphered copy of plain_ named name + "_c3", without its plain file.
  std::string make_enciphered(const std::string& name) {
    const std::string plain = make_file(name, plain_);
    encipher_with_core(plain, key);
    fs::remove(plain);
    return plain + "_c3";
  }

  void drop(const std::vector<std::string>& paths) {
    auto* target = dynamic_cast<wxFileDropTarget*>(frame_->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString names;
    for (const std::string& path : paths) names.push_back(from_utf8(path));
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
    pump_events(std::chrono::milliseconds(100));
  }

  test::TempDir folder_;
  const Bytes plain_ = test::text_bytes("A page among many, dropped on the window together.\n");
  std::vector<std::string> notices_;

 private:
  BatchNotice saved_notice_;
};

TEST_F(ResultsListTest, ThreeDroppedFilesAskForTheKeyOnceAndEndInOneList) {
  const std::vector<std::string> names = {"first", "second", "third"};
  std::vector<std::string> dropped;
  for (const std::string& name : names) dropped.push_back(make_enciphered(name));

  // Exactly these two dialogs: any box for a file would fail the test.
  const ExpectResults results;
  wxTEST_DIALOG(drop(dropped), AnswerKeyDialog(KeyAction::ok_button, key), results);
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back(listed(folder_.file(name + "_c3"), "deciphered",
                                                               folder_.file(name)));
  EXPECT_EQ(results.shown_rows(), expected);
  EXPECT_EQ(results.title(), "3 files done, 0 failed");
  for (const std::string& name : names) EXPECT_EQ(test::read_file(folder_.file(name)), plain_) << name;
  EXPECT_TRUE(notices_.empty()) << "a short batch sends no notification";
}

TEST_F(ResultsListTest, ALongBatchNotifiesOnlyWhenTheWindowIsNotActive) {
  struct Case {
    std::chrono::milliseconds after;
    bool active;
    std::vector<std::string> notices;
  };
  const Case cases[] = {{std::chrono::milliseconds(0), false, {"2 files done, 1 failed"}},
                        {std::chrono::milliseconds(0), true, {}},
                        {std::chrono::hours(1), false, {}}};
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.active);
    notices_.clear();
    batch_notice().after = test_case.after;
    batch_notice().window_active = [&test_case](wxWindow*) { return test_case.active; };
    const std::string good = make_enciphered("good");
    const std::string other = make_enciphered("other");
    const std::string bad = make_file("bad_c3", test::text_bytes("not enciphered"));
    wxTEST_DIALOG(drop({good, other, bad}), AnswerKeyDialog(KeyAction::ok_button, key), ExpectResults());
    EXPECT_EQ(notices_, test_case.notices);
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
  }
}

TEST_F(ResultsListTest, ADroppedFolderIsWalkedAndWhatItPassesOverIsListed) {
  const std::string top = make_enciphered("walked/top");
  const std::string deep = make_enciphered("walked/inner/deep");
  const std::string link = folder_.file("walked/link");
  fs::create_symlink(top, link);
  const std::string fifo = folder_.file("walked/pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const ExpectResults results;
  wxTEST_DIALOG(drop({folder_.file("walked")}), AnswerKeyDialog(KeyAction::ok_button, key), results);
  const std::string link_reason = describe(PassedOver{link, PassedOver::Why::symbolic_link});
  const std::string fifo_reason = describe(PassedOver{fifo, PassedOver::Why::not_regular_file});
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{
                                      listed(deep, "deciphered", folder_.file("walked/inner/deep")),
                                      listed(top, "deciphered", folder_.file("walked/top")),
                                      listed(link, "skipped", "", link_reason),
                                      listed(fifo, "skipped", "", fifo_reason),
                                  }));
  EXPECT_EQ(test::read_file(folder_.file("walked/inner/deep")), plain_);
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
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::decipher, {folder_.file("given")}); },
                   dialogs(AnswerKeyDialog(KeyAction::ok_button, key), deciphered));
  EXPECT_EQ(deciphered.shown_rows(),
            std::vector<std::string>{listed(enciphered, "deciphered", folder_.file("given/sealed"))});
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::check, {folder_.file("given")}); },
                   dialogs(checked_rows));
  // The hash's warning about a small file is the row's note.
  EXPECT_EQ(checked_rows.shown_rows(), std::vector<std::string>{listed(checked, "unchanged", "", small_warning)});
}

TEST_F(ResultsListTest, CopyPutsTheListOnTheClipboardAsTabSeparatedLines) {
  const std::string first = make_file("abc", test::text_bytes("abc"));
  const std::string second = make_file("de\tf", test::text_bytes("def"));
  const ExpectResults results(true);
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
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::encipher, {kept, fresh}); },
                   dialogs(AnswerReplace("kept_c3 exists already. Replace it?", "Message:", false),
                           AnswerKeyDialog(KeyAction::ok_button, key), results));
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(fresh, "enciphered", fresh + "_c3"),
                                                            listed(kept, "skipped", "", kept + "_c3 was kept")}));
  EXPECT_EQ(test::read_file(kept + "_c3"), test::text_bytes("an older output"));

  // Only refusals: no key is asked for, the list says why.
  const ExpectResults refused;
  run_with_dialogs([&] { frame_->run_on_files(FileCommand::decipher, {odd, kept}); }, dialogs(refused));
  EXPECT_EQ(refused.shown_rows(),
            (std::vector<std::string>{listed(odd, "error deciphering", "", "its name does not end in _c3"),
                                      listed(kept, "error deciphering", "", "its name does not end in _c3")}));
}

TEST_F(ResultsListTest, CancelStopsTheBatchAndListsTheRestAsCancelled) {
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
  EXPECT_NE(progress.message().find("(1/2)"), std::string::npos) << progress.message();
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(one, "cancelled"), listed(two, "cancelled")}));
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"one.bin", "two.bin"}));
}

TEST(ResultsText, ColumnsAreTabSeparatedAndTabsOrLineEndsInsideThemBecomeSpaces) {
  const std::vector<ResultRow> rows = {
      {"a\tb", ResultRow::Kind::done, "enciphered", "a\tb_c3", ""},
      {"c", ResultRow::Kind::failed, "error deciphering", "", "one\nline"},
  };
  EXPECT_EQ(results_text(rows),
            "File\tOutcome\tFile written\tCause\na b\tenciphered\ta b_c3\t\nc\terror deciphering\t\tone line\n");
}

}  // namespace
}  // namespace mites::gui_test
