// Files given to the window rather than chosen in it: dropped on the frame or
// named on the command line. Each runs the command its name fits, one after
// another, with one key.
#include <array>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/stattext.h>

#include "app/app.h"
#include "app/command_line.h"
#include "app/ids.h"
#include "app/toolkit_bridge.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "common/settings.h"
#include "hash/file_hash.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The caption of the frame's own message boxes; warnings from the core come under "News:" instead.
const std::string message_caption = "Message:";
// The core's warning, shown as news when a file as short as the three-byte "abc" below is hashed.
const std::string too_small_warning = "warning!!\n File is too small!!\npatching necessary";

class OpenFilesTest : public FrameTest {
 protected:
  // Writes content under folder_ and returns the full path, the form the rows and the questions
  // name the file by.
  std::string make_file(const std::string& name, const Bytes& content) {
    const std::string path = folder_.file(name);
    test::write_file(path, content);
    return path;
  }

  // Drops the files on the frame as the toolkit does, and lets the frame work on them.
  void drop(const std::vector<std::string>& paths) {
    // The drop target is reached through its base type; the cast gives null, and the test stops,
    // when the frame takes no dropped files.
    auto* target = dynamic_cast<wxFileDropTarget*>(frame_->GetDropTarget());
    ASSERT_NE(target, nullptr) << "the frame takes dropped files";
    wxArrayString names;
    for (const std::string& path : paths) names.push_back(from_utf8(path));
    // The point 10,10 lies inside the frame; pumping afterwards lets the frame's work and its
    // dialogs run while wxTEST_DIALOG still expects them.
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
    pump_events(std::chrono::milliseconds(100));
  }

  test::TempDir folder_;
  // Each plain file holds this text, compared again after deciphering.
  const Bytes plain_ = test::text_bytes("A page the mites guard, dropped on the window.\n");
};

// Bytes counting up from 1, for files whose content need only be fixed, not meaningful.
Bytes counting_bytes(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), 1);
  return bytes;
}

TEST_F(OpenFilesTest, DroppedFilesRunTheCommandTheirNamesFitWithOneKey) {
  // "_c3" is deciphered, ".sig" checked, any other asked about.
  const std::string letter = make_file("letter.txt", plain_);
  const std::string notes = make_file("notes", plain_);
  const std::string key = "one key for all";
  // notes is enciphered with the key the dialog will be given, and the plain file removed, so
  // deciphering must make it again.
  encipher_with_core(notes, key);
  fs::remove(notes);
  const std::string report = make_file("report.bin", counting_bytes(300));
  {
    RecordingSink quiet;
    // The RecordingSink in this scope takes the core's news while report.bin.sig is written, so no
    // message box is raised here.
    ASSERT_TRUE(write_sigfile(report, {}, Replace::never).ok());
  }

  // One key dialog serves all three files: letter.txt is enciphered and notes_c3 deciphered with
  // it, and the ".sig" is checked without it.
  const AnswerKeyDialog answer(KeyAction::ok_button, key);
  const ExpectResults results;
  // The question about letter.txt comes before the key, and with three files the outcomes go to
  // one results list.
  wxTEST_DIALOG(drop({letter, notes + "_c3", report + ".sig"}),
                AnswerEncipherOrHash(letter, EncipherOrHash::encipher), answer, results);
  // report.bin has not changed since its ".sig" was written, so its row says "unchanged".
  EXPECT_EQ(results.shown_rows(),
            (std::vector<std::string>{listed(letter, "enciphered", letter + "_c3"),
                                      listed(notes + "_c3", "deciphered", notes), listed(report, "unchanged")}));
  EXPECT_TRUE(answer.had_repeat_row()) << "a key that enciphers is typed twice";
  EXPECT_EQ(test::read_file(notes), plain_);
  // Each command writes beside its input: letter.txt stays next to letter.txt_c3, and notes_c3
  // next to the notes deciphered from it.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"letter.txt", "letter.txt_c3", "notes", "notes_c3",
                                                         "report.bin", "report.bin.sig"}));
  fs::remove(letter);
  // A single dropped file gets a message box rather than a list.
  wxTEST_DIALOG(drop({letter + "_c3"}), AnswerKeyDialog(KeyAction::ok_button, key),
                ExpectMessage(written("deciphered", letter), message_caption, wxICON_INFORMATION));
  EXPECT_EQ(test::read_file(letter), plain_);
}

TEST_F(OpenFilesTest, TheQuestionDecidesEachFileWhoseNameDoesNotSay) {
  const std::string left_out = make_file("left-out.txt", plain_);
  const std::string hashed = make_file("abc", test::text_bytes("abc"));
  // Hashing needs no key: no key dialog follows.
  wxTEST_DIALOG(drop({left_out, hashed}), AnswerEncipherOrHash(left_out, EncipherOrHash::cancel),
                AnswerEncipherOrHash(hashed, EncipherOrHash::hash),
                ExpectMessage(too_small_warning, "News:", wxICON_WARNING),
                ExpectMessage(written("hash written", hashed + ".sig"), message_caption, wxICON_INFORMATION));
  // The cancelled file gets no output; only abc.sig is new.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"abc", "abc.sig", "left-out.txt"}));
}

TEST_F(OpenFilesTest, EveryQuestionComesBeforeTheKeyAndLeavingTheKeyDialogTouchesNothing) {
  const std::string first = make_file("first", plain_);
  const std::string second = make_file("second", plain_);
  make_file("second_c3", test::text_bytes("an older output"));
  // Each of the three ways out of the key dialog is tried on the same two files.
  for (const KeyAction way_out : {KeyAction::abort_button, KeyAction::close_box, KeyAction::escape_key}) {
    // The action's number marks which way out a failure came from.
    SCOPED_TRACE(static_cast<int>(way_out));
    const auto before = folder_.entries();
    // Both questions and the Yes to replacing second_c3 come before the key; leaving the key
    // dialog afterwards writes nothing and replaces nothing.
    wxTEST_DIALOG(drop({first, second}), AnswerEncipherOrHash(first, EncipherOrHash::encipher),
                  AnswerEncipherOrHash(second, EncipherOrHash::encipher),
                  AnswerReplace("second_c3 exists already. Replace it?", message_caption, true),
                  AnswerKeyDialog(way_out));
    EXPECT_EQ(folder_.entries(), before);
    EXPECT_EQ(test::read_file(folder_.file("second_c3")), test::text_bytes("an older output"));
  }
}

// Each refusal is listed with the outcomes; the files that remain run after the key.
TEST_F(OpenFilesTest, ARefusedFileLeavesTheOthersToRun) {
  // missing_c3 is only a name; no file is written for it.
  const std::string missing = folder_.file("missing_c3");
  // 100 bytes is not a whole number of 130-byte blocks, so this file is refused before any key is
  // asked for.
  const std::string short_file = make_file("short_c3", Bytes(100, 's'));
  const std::string notes = make_file("notes", plain_);
  const std::string key = "one key for all";
  encipher_with_core(notes, key);
  fs::remove(notes);
  const ExpectResults results;
  // The key is still asked for because notes_c3 remains after the two refusals.
  wxTEST_DIALOG(drop({missing, short_file, notes + "_c3"}), AnswerKeyDialog(KeyAction::ok_button, key), results);
  // The file that ran is listed first, the refusals after it in the order they were dropped.
  EXPECT_EQ(results.shown_rows(),
            (std::vector<std::string>{
                listed(notes + "_c3", "deciphered", notes),
                listed(missing, "error deciphering", "", "No such file or directory"),
                listed(short_file, "error deciphering", "",
                       "not an enciphered file (its length is not a whole number of 130-byte blocks)")}));
  EXPECT_EQ(test::read_file(notes), plain_);
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"notes", "notes_c3", "short_c3"}));
}

// No key is asked for when every file is refused.
TEST_F(OpenFilesTest, WhenEveryFileIsRefusedNoKeyIsAskedFor) {
  // 253 characters plus "_c3" make a 256-character output name, longer than the file system
  // allows, so enciphering is refused.
  const std::string long_name = make_file(std::string(253, 'p'), plain_);
  // A file of zero bytes is refused as well, since it holds no block.
  const std::string empty = make_file("empty_c3", {});
  const ExpectResults results;
  // Only the question about the long name is expected; no key dialog follows, as no file is left
  // to run.
  wxTEST_DIALOG(drop({long_name, empty}), AnswerEncipherOrHash(long_name, EncipherOrHash::encipher), results);
  EXPECT_EQ(results.shown_rows(),
            (std::vector<std::string>{
                listed(long_name, "error enciphering", "",
                       "the name " + std::string(253, 'p') + "_c3 would be longer than the file system allows"),
                listed(empty, "error deciphering", "",
                       "not an enciphered file (its length is not a whole number of 130-byte blocks)")}));
  // Neither refused file gets an output.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"empty_c3", std::string(253, 'p')}));
}

TEST_F(OpenFilesTest, ANoToTheReplaceQuestionLeavesOnlyThatFileOut) {
  const std::string kept = make_file("kept.bin", counting_bytes(100));
  // The older ".sig" must stay byte for byte after the No below.
  const Bytes older_sig = test::text_bytes("hashing_mites_65: 42");
  test::write_file(kept + ".sig", older_sig);
  const std::string fresh = make_file("fresh.bin", counting_bytes(100));
  const ExpectResults results;
  // The replace question comes right after the choice for kept.bin, before fresh.bin is asked
  // about.
  wxTEST_DIALOG(drop({kept, fresh}), AnswerEncipherOrHash(kept, EncipherOrHash::hash),
                AnswerReplace("kept.bin.sig exists already. Replace it?", message_caption, false),
                AnswerEncipherOrHash(fresh, EncipherOrHash::hash), results);
  // fresh.bin runs and is listed first; kept.bin is listed after it as skipped, with its kept
  // output named.
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(fresh, "hash written", fresh + ".sig"),
                                                            listed(kept, "skipped", "", kept + ".sig was kept")}));
  EXPECT_EQ(test::read_file(kept + ".sig"), older_sig);
  EXPECT_TRUE(fs::exists(fresh + ".sig"));
}

TEST_F(FrameTest, TheEmptyFrameIsTitledAndShowsOneLine) {
  EXPECT_EQ(to_utf8(frame_->GetTitle()), "Jumping Mites");
  ASSERT_NE(frame_->hint(), nullptr);
  EXPECT_TRUE(frame_->hint()->IsShown());
  EXPECT_EQ(to_utf8(frame_->hint()->GetLabel()), "Drop a file here, or choose a command from the menu");
  // The hint lies wholly inside the frame's client area, so its one line is not cut off.
  EXPECT_TRUE(frame_->GetClientRect().Contains(frame_->hint()->GetRect()));
}

TEST(WindowCommandLine, OptionsAndFilesAreRead) {
  using Kind = StartupRequest::Kind;
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    std::vector<std::string> files;
    std::string error;
  };
  // "-h" after a file still asks for help, "--" makes every later argument a file, "-" and the
  // empty string are files, and an unknown option is a usage error.
  const std::vector<Case> cases = {
      {{}, Kind::open_window, {}, ""},
      {{"a.txt", "b_c3"}, Kind::open_window, {"a.txt", "b_c3"}, ""},
      {{"--help"}, Kind::help, {}, ""},
      {{"a.txt", "-h"}, Kind::help, {}, ""},
      {{"--version", "a.txt"}, Kind::version, {}, ""},
      {{"--", "--help", "-"}, Kind::open_window, {"--help", "-"}, ""},
      {{"-", ""}, Kind::open_window, {"-", ""}, ""},
      {{"a.txt", "--verbose"}, Kind::usage_error, {}, "unknown option --verbose"},
  };
  for (const Case& test : cases) {
    std::string joined;
    // Brackets around each argument make an empty argument visible in the trace.
    for (const std::string& argument : test.arguments) joined += "[" + argument + "]";
    SCOPED_TRACE(joined);
    const StartupRequest request = parse_command_line(test.arguments);
    EXPECT_EQ(request.kind, test.kind);
    EXPECT_EQ(request.files, test.files);
    EXPECT_EQ(request.error, test.error);
  }
}

TEST(WindowCommandLine, FilesAreNamedInFull) {
  // Relative names are joined to the current folder; absolute ones are kept as given.
  const std::string here = fs::current_path().string();
  EXPECT_EQ(absolute_paths({"notes.txt", "/tmp/x_c3", "sub/y.sig"}),
            (std::vector<std::string>{here + "/notes.txt", "/tmp/x_c3", here + "/sub/y.sig"}));
}

// Start-up hands the command line's files to the frame it opens, once the event loop runs.
TEST(WindowCommandLine, StartUpWorksOnTheFilesOfTheCommandLine) {
  test::TempDir folder;
  const std::string path = folder.file("abc");
  test::write_file(path, test::text_bytes("abc"));
  GtestModalHook unexpected(__FILE__, __LINE__, "StartUpWorksOnTheFilesOfTheCommandLine");
  wxWindow* first_frame = wxTheApp->GetTopWindow();

  // The file is handed to the next OnInit, which opens a new frame as the top window.
  open_at_start({path});
  ASSERT_TRUE(wxTheApp->OnInit());
  wxWindow* frame = wxTheApp->GetTopWindow();
  EXPECT_NE(frame, first_frame);
  // Nothing is hashed until events are pumped.
  EXPECT_FALSE(fs::exists(path + ".sig")) << "nothing runs before the event loop";
  // The frame then asks about abc, warns that it is too small and writes abc.sig.
  wxTEST_DIALOG(pump_events(std::chrono::milliseconds(200)), AnswerEncipherOrHash(path, EncipherOrHash::hash),
                ExpectMessage(too_small_warning, "News:", wxICON_WARNING),
                ExpectMessage(written("hash written", path + ".sig"), message_caption, wxICON_INFORMATION));
  EXPECT_TRUE(fs::exists(path + ".sig"));

  // The files are handed over once: a second frame opens empty.
  ASSERT_TRUE(wxTheApp->OnInit());
  wxWindow* second = wxTheApp->GetTopWindow();
  // The second frame shows no question, so pumping raises no dialog.
  pump_events(std::chrono::milliseconds(100));
  second->Destroy();
  frame->Destroy();
  // The frames made here are destroyed and the first one is made top window again, so later tests
  // find the frame they expect.
  wxTheApp->SetTopWindow(first_frame);
  pump_events(std::chrono::milliseconds(50));
}

// The program itself, as a second process without a display: --help and
// --version answer, and a wrong option is a usage error, before any window.
TEST(WindowCommandLine, HelpAndVersionAnswerWithoutADisplay) {
  struct Case {
    const char* arguments;
    int status;
    std::string output_start;
  };
  // For the wrong option the error goes to standard error, so "2>&1" joins it to the captured
  // output; its exit status is 2.
  for (const Case& test : {Case{"--version", 0, std::string("jumping-mites ") + settings::version + "\n"},
                           Case{"--help", 0, "Usage: jumping-mites [FILE...]\n"},
                           Case{"-h", 0, "Usage: jumping-mites [FILE...]\n"},
                           Case{"--bogus 2>&1", 2, "jumping-mites: unknown option --bogus"}}) {
    SCOPED_TRACE(test.arguments);
    // env -u removes both display variables, so the answers must come before the program needs a
    // display; the quoted path is the built program.
    const std::string command =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + MITES_WINDOW_PATH + "' " + test.arguments;
    const ShellRun run = run_shell(command);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, test.status);
    // Only the start of the output is compared, so further lines of help may change freely.
    EXPECT_EQ(run.output.substr(0, test.output_start.size()), test.output_start);
  }
}

}  // namespace
}  // namespace mites::gui_test
