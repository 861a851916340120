// The encipher and decipher commands, from the file chooser through the key
// dialog and the cipher to the outcome box, with the files they leave; and
// what they share with the hash command: the chooser, and the question
// before an existing output is replaced.
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "app/ids.h"
#include "app/long_work.h"
#include "cipher/file_cipher.h"
#include "common/cipher_settings.h"
#include "common/news.h"
#include "common/settings.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Caption the shown boxes carry for outcomes (written, failed, cancelled) and for the replace
// question, as the expectations below check.
const std::string message_caption = "Message:";
// Caption of the warning boxes: the differing-keys warning, the hash command's too-small warning
// and the core's own notes before a failure.
const std::string news_caption = "News:";

// Fixture for the file commands: each test gets its own temporary folder and the same short plain
// text, on top of the frame that FrameTest builds.
class FileCommandTest : public FrameTest {
 protected:
  // Writes content under name in the test's folder and returns the full path, which is the path
  // the chooser is then told to pick.
  std::string make_file(const std::string& name, const Bytes& content) {
    const std::string path = folder_.file(name);
    test::write_file(path, content);
    return path;
  }

  // Deciphers a copy of an enciphered file with the core, to learn which key
  // and settings the window used; none when the key does not fit.
  static std::optional<Bytes> decipher_copy(const std::string& enciphered, const std::string& key) {
    // A separate temporary folder, so the copy and its deciphered output never show among
    // folder_'s entries that the tests compare.
    test::TempDir elsewhere;
    // A name ending in "_c3", so deciphering it writes "copy" beside it, which is read back below.
    const std::string copy = elsewhere.file("copy_c3");
    fs::copy_file(enciphered, copy);
    // Lives across the core call only, so that call runs quietly.
    RecordingSink quiet;
    // The core call takes the key as a byte pointer and a 32-bit length; a false result means the
    // key does not fit, reported as nullopt.
    if (!decfile(copy, reinterpret_cast<const byte*>(key.data()), static_cast<std::int32_t>(key.size()), rounds,
                 mixcount, half, chained)) {
      return std::nullopt;
    }
    return test::read_file(elsewhere.file("copy"));
  }

  // Runs one successful encipher through the window: chooser, key dialog answered with Ok, then
  // the information box naming path + "_c3".
  void encipher(const std::string& path, const std::optional<std::string>& typed_key) {
    wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path),
                  AnswerKeyDialog(KeyAction::ok_button, typed_key),
                  ExpectMessage(written("enciphered", path + "_c3"), message_caption, wxICON_INFORMATION));
  }

  // Removed with its contents when the fixture ends, so no test sees another's files.
  test::TempDir folder_;
  // Short enough to stay below the long-work size, so no progress dialog shows for it.
  const Bytes plain_ = test::text_bytes("Jumping mites leap from byte to byte.\n");
};

TEST_F(FileCommandTest, EncipherThenDecipherThroughTheWindowGivesTheFileBack) {
  const std::string plain_path = make_file("letter.txt", plain_);
  ProgressDialogWatcher progress(false);

  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(plain_path),
                AnswerKeyDialog(KeyAction::ok_button, "mite key"),
                ExpectMessage(written("enciphered", plain_path + "_c3"), message_caption, wxICON_INFORMATION));
  // Exactly the input and its "_c3" output: no other file is left beside them.
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"letter.txt", "letter.txt_c3"}));
  EXPECT_EQ(test::read_file(plain_path), plain_);
  // Deciphering with the core under the typed key proves the window enciphered with that key and
  // the shared settings.
  EXPECT_EQ(decipher_copy(plain_path + "_c3", "mite key"), plain_);

  // With the plain file gone, deciphering meets no existing output, so no replace question comes,
  // and reading it back shows what the decipher wrote.
  fs::remove(plain_path);
  // Enter accepts the dialog like the Ok button does.
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(plain_path + "_c3"),
                AnswerKeyDialog(KeyAction::enter_key_event, "mite key"),
                ExpectMessage(written("deciphered", plain_path), message_caption, wxICON_INFORMATION));
  EXPECT_EQ(test::read_file(plain_path), plain_);
  EXPECT_FALSE(progress.seen()) << "a small file needs no progress dialog";
}

// The dialog starts empty and refuses a built-in key for enciphering; a file
// enciphered under one before still deciphers with it.
TEST_F(FileCommandTest, NoFileIsEncipheredUnderABuiltInKey) {
  const std::string path = make_file("plain", plain_);
  // The first three attempts (empty, the default key text, the initial key) are each turned down
  // inside the dialog; only the fourth is taken, so a single success box follows.
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path),
                AnswerKeyDialog({{KeyAction::ok_button},
                                 {KeyAction::ok_button, settings::default_key_text},
                                 {KeyAction::enter_key_event, settings::initial_key},
                                 {KeyAction::ok_button, "mite key"}}),
                ExpectMessage(written("enciphered", path + "_c3"), message_caption, wxICON_INFORMATION));
  EXPECT_EQ(decipher_copy(path + "_c3", "mite key"), plain_);

  // A copy of the built-in key, since the core call below needs a byte pointer to it.
  const std::string old_key = settings::default_key_text;
  fs::remove(path);
  fs::rename(path + "_c3", folder_.file("mine_c3"));
  const std::string old = make_file("old", plain_);
  // Goes straight to the core, which the dialog's refusal does not reach, to make a file as one
  // enciphered under the built-in key would be.
  ASSERT_TRUE(encipher_file(old, reinterpret_cast<const byte*>(old_key.data()),
                            static_cast<std::int32_t>(old_key.size()), file_cipher_settings, OutputRules{})
                  .ok());
  // Removing the plain file lets the decipher below write "old" without a replace question.
  fs::remove(old);
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(old + "_c3"),
                AnswerKeyDialog(KeyAction::ok_button, old_key),
                ExpectMessage(written("deciphered", old), message_caption, wxICON_INFORMATION));
  EXPECT_EQ(test::read_file(old), plain_);
}

// A command's name for the trace and the menu id that starts it.
struct CommandCase {
  const char* name;
  wxWindowID id;
};

// Every file of a folder with its bytes (a link with where it leads): equal
// before and after a command that must not touch anything.
std::map<std::string, Bytes> folder_contents(const test::TempDir& folder) {
  // Keyed by file name, so two snapshots compare name by name.
  std::map<std::string, Bytes> contents;
  for (const std::string& name : folder.entries()) {
    const std::string path = folder.file(name);
    // A link is recorded by its target text rather than followed, so a link that leads nowhere can
    // be compared too.
    contents[name] = fs::is_symlink(path) ? test::text_bytes("link to " + fs::read_symlink(path).string())
                                          : test::read_file(path);
  }
  return contents;
}

// Runs in the given folder, so that an output written for the empty path
// (a relative name such as "_c3" or ".sig") would show there.
class WorkingFolder {
 public:
  // previous_ is taken in the initialiser, before the body changes folders, so the destructor can
  // return there.
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }
  // Not copyable, so only one object restores the previous folder.
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

TEST_F(FileCommandTest, CancelledChooserEndsEveryCommandQuietly) {
  // With the folder as the working folder, an output written at a relative path lands in folder_
  // and makes entries() non-empty.
  const WorkingFolder inside(folder_.path());
  // Puts a known key in force first, so a command that changed or cleared the stored key would
  // show in keybuf.
  store_key("earlier key");
  const auto keys_before = keybuf;
  for (const CommandCase& command : {CommandCase{"encipher", ID_MENU_ENCIPHER},
                                     CommandCase{"decipher", ID_MENU_DECIPHER}, CommandCase{"hash", ID_MENU_HASH},
                                     CommandCase{"check hash", ID_MENU_CHECK}}) {
    SCOPED_TRACE(command.name);
    // No key dialog and no box may follow: the guard of FrameTest fails the test on either.
    wxTEST_DIALOG(run_command(command.id), CancelChooser());
    EXPECT_TRUE(folder_.entries().empty());
    EXPECT_EQ(keybuf, keys_before);
  }
}

TEST_F(FileCommandTest, AbortCloseBoxOrEscapeEndsTheCommandWithoutTouchingAFile) {
  const std::string plain_path = make_file("plain", plain_);
  {
    RecordingSink quiet;
    const std::string key = "file key";
    // A real enciphered file, so deciphering it gets past the file checks and reaches the key
    // dialog.
    ASSERT_TRUE(encfile(plain_path, reinterpret_cast<const byte*>(key.data()),
                        static_cast<std::int32_t>(key.size()), rounds, mixcount, half, chained));
  }
  // Deciphering "other_c3" would write "other", which is not there.
  fs::rename(plain_path + "_c3", folder_.file("other_c3"));
  // A command and the file its chooser picks.
  struct Chosen {
    CommandCase command;
    std::string path;
  };
  // "other_c3" deciphers to "other", which is absent, so no replace question comes before the key
  // dialog.
  const std::vector<Chosen> chosen = {{{"encipher", ID_MENU_ENCIPHER}, plain_path},
                                      {{"decipher", ID_MENU_DECIPHER}, folder_.file("other_c3")}};
  // The three ways of leaving the key dialog without a key, with names for the trace.
  const std::vector<std::pair<KeyAction, const char*>> actions = {
      {KeyAction::abort_button, "Abort"}, {KeyAction::close_box, "close box"}, {KeyAction::escape_key, "Escape"}};
  // The first pass runs with whatever key the run starts with; the second after an Ok stored one.
  for (const bool after_an_ok : {false, true}) {
    // The key in force: the build's initial key, or the key of an earlier Ok.
    if (after_an_ok) store_key("earlier key");
    for (const Chosen& file : chosen) {
      for (const auto& [action, action_name] : actions) {
        SCOPED_TRACE(std::string(file.command.name) + ", " + action_name +
                     (after_an_ok ? ", after an Ok" : ", first command of the run"));
        // Taken fresh before each action, so a change by one action is not hidden by an earlier
        // one.
        const auto files_before = folder_contents(folder_);
        const auto keys_before = keybuf;
        // The typed text must never become a key or reach the cipher: both the folder and keybuf
        // are compared below.
        wxTEST_DIALOG(run_command(file.command.id), ChooseFile(file.path), AnswerKeyDialog(action, "never used"));
        EXPECT_EQ(folder_contents(folder_), files_before);
        EXPECT_EQ(keybuf, keys_before);
      }
    }
  }
}

TEST_F(FileCommandTest, OnlyEncipheringAsksForTheKeyTwice) {
  const std::string plain_path = make_file("plain", plain_);
  // Leaves "plain_c3" enciphered under "twice" for both cases below.
  encipher(plain_path, "twice");
  // Both cases take "plain_c3" as input; without "plain", deciphering writes it afresh without a
  // replace question.
  fs::remove(plain_path);
  struct Case {
    CommandCase command;
    const char* outcome;
    const char* output;
    bool repeat_row;
  };
  // Enciphering "plain_c3" writes "plain_c3_c3"; deciphering it writes "plain".
  for (const Case& test : {Case{{"encipher", ID_MENU_ENCIPHER}, "enciphered", "plain_c3_c3", true},
                           Case{{"decipher", ID_MENU_DECIPHER}, "deciphered", "plain", false}}) {
    SCOPED_TRACE(test.command.name);
    // Declared outside the dialog run so that, once it ends, it can still be asked whether a
    // repeat row was shown.
    const AnswerKeyDialog answer(KeyAction::ok_button, "twice");
    wxTEST_DIALOG(run_command(test.command.id), ChooseFile(folder_.file("plain_c3")), answer,
                  ExpectMessage(written(test.outcome, folder_.file(test.output)), message_caption, wxICON_INFORMATION));
    // Only the encipher run shows the row for typing the key a second time.
    EXPECT_EQ(answer.had_repeat_row(), test.repeat_row);
  }
  // The decipher case restored the original text under the same key.
  EXPECT_EQ(test::read_file(plain_path), plain_);
}

TEST_F(FileCommandTest, DifferingKeysAreTypedAgainAndNothingIsStoredMeanwhile) {
  // The warning expected after the first attempt, whose two rows disagree.
  const ExpectMessage differ("The two keys differ: please type the key again.", news_caption, wxICON_WARNING);
  struct Case {
    const char* name;
    KeyAttempt second;
    bool enciphers;
  };
  for (const Case& test : {Case{"then the same key twice", {KeyAction::ok_button, "agreed key"}, true},
                           Case{"then Abort", {KeyAction::abort_button}, false}}) {
    SCOPED_TRACE(test.name);
    // A folder of its own per case, so the first case's "_c3" output cannot meet the second.
    test::TempDir folder;
    const std::string path = folder.file("plain");
    test::write_file(path, plain_);
    store_key("earlier key");
    const auto keys_before = keybuf;
    // First attempt: "agreed key" in the key row and "agreed kye" in the repeat row, so the two
    // differ; then the case's second attempt.
    const AnswerKeyDialog answer({{KeyAction::ok_button, "agreed key", "agreed kye"}, test.second});
    if (test.enciphers) {
      wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), answer, differ,
                    ExpectMessage(written("enciphered", path + "_c3"), message_caption, wxICON_INFORMATION));
      // Deciphering under "agreed key" shows the key of the agreeing second attempt was used.
      EXPECT_EQ(decipher_copy(path + "_c3", "agreed key"), plain_);
    } else {
      wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), answer, differ);
      // After Abort, nothing is written and the stored key is the earlier one: the mismatched
      // attempt stored nothing.
      EXPECT_EQ(folder.entries(), std::vector<std::string>{"plain"});
      EXPECT_EQ(keybuf, keys_before);
    }
  }
}

// The warning the hash command gives for the three-byte input "abc".
const std::string too_small_warning = "warning!!\n File is too small!!\npatching necessary";
// The ".sig" content expected for a file holding "abc".
const Bytes abc_sig = test::text_bytes(
    "hashing_mites_65: 2087279131650863650686823965202634764627353411023974000954664372599816499665980945808099037874"
    "145685101718301616200681102819802307424745878024168380898658794");
// Content of an output that exists before a run; a No must leave it as it is.
const Bytes older_output = test::text_bytes("an older output, to be kept unless the user agrees\n");
// Key of all output cases: the decipher case's input is enciphered under it, and every key dialog
// is answered with it.
const std::string new_key = "new key";

// The three commands that write an output beside the chosen file.
struct OutputCase {
  const char* command;
  wxWindowID id;
  const char* input;
  const char* output;
  // Puts the input at its path.
  std::function<void(const std::string& input_path)> prepare;
  // The dialogs of a run after the replace question; meanwhile runs while
  // the first of them is up. A successful run names the output it wrote, a
  // failing one (an output that appeared meanwhile) the output in the way.
  std::function<DialogSequence(std::function<void()> meanwhile, const std::string& output_path)> succeeding;
  std::function<DialogSequence(std::function<void()> meanwhile, const std::string& output_path)> failing;
  // The outcome word of the failure box when a folder stands at the output's name.
  const char* failure_text;
  // What the output holds (for a "_c3" file: what it deciphers to), and what
  // it must hold after a successful run.
  std::function<std::optional<Bytes>(const std::string& output_path)> written;
  // Compared with what written returns after a successful run.
  Bytes expected;
};

// Fixture that builds, for the encipher, decipher and hash commands, the same set of cases so each
// output test runs once per command.
class OutputTest : public FileCommandTest {
 protected:
  std::vector<OutputCase> output_cases() const {
    // A local copy, so the lambdas below hold the bytes by value instead of reaching into the
    // fixture.
    const Bytes plain = plain_;
    // Builds the failing sequence: the key dialog, during which meanwhile creates the output, then
    // the error box saying that output exists already.
    const auto key_then_exists = [](const char* outcome) {
      return [outcome](std::function<void()> meanwhile, const std::string& output) {
        return dialogs(AnswerKeyDialog(KeyAction::ok_button, new_key).meanwhile(std::move(meanwhile)),
                       ExpectMessage(failed(outcome, output, "exists already"), message_caption, wxICON_ERROR));
      };
    };
    // Builds the succeeding sequence: the key dialog, then the information box naming the written
    // output.
    const auto key_then_written = [](const char* outcome) {
      return [outcome](std::function<void()> meanwhile, const std::string& output) {
        return dialogs(AnswerKeyDialog(KeyAction::ok_button, new_key).meanwhile(std::move(meanwhile)),
                       ExpectMessage(written(outcome, output), message_caption, wxICON_INFORMATION));
      };
    };
    return {
        {"encipher", ID_MENU_ENCIPHER, "plain", "plain_c3",
         [plain](const std::string& input) { test::write_file(input, plain); }, key_then_written("enciphered"),
         key_then_exists("error enciphering"), "error enciphering",
         [](const std::string& output) { return decipher_copy(output, new_key); }, plain},
        {"decipher", ID_MENU_DECIPHER, "plain_c3", "plain",
         [plain](const std::string& input) {
           // Drops the three bytes of "_c3": "…/plain_c3" gives "…/plain".
           const std::string plain_path = input.substr(0, input.size() - 3);
           test::write_file(plain_path, plain);
           // Leaves the input, enciphered under new_key, at the "_c3" path; the plain file is then
           // removed so only the input remains.
           encipher_with_core(plain_path, new_key);
           fs::remove(plain_path);
         },
         key_then_written("deciphered"), key_then_exists("error deciphering"), "error deciphering",
         [](const std::string& output) { return std::optional<Bytes>(test::read_file(output)); }, plain},
        {"hash", ID_MENU_HASH, "abc.txt", "abc.txt.sig",
         [](const std::string& input) { test::write_file(input, test::text_bytes("abc")); },
         [](std::function<void()> meanwhile, const std::string& output) {
           // The hash command asks for no key; the too-small warning is its first dialog, so
           // meanwhile runs while that warning is up.
           const ExpectMessage warning(too_small_warning, news_caption, wxICON_WARNING);
           return dialogs(warning.meanwhile(std::move(meanwhile)),
                          ExpectMessage(written("hash written", output), message_caption, wxICON_INFORMATION));
         },
         [](std::function<void()> meanwhile, const std::string& output) {
           const ExpectMessage warning(too_small_warning, news_caption, wxICON_WARNING);
           return dialogs(warning.meanwhile(std::move(meanwhile)),
                          ExpectMessage(failed("no hash written", output, "exists already"), message_caption,
                                        wxICON_ERROR));
         },
         "no hash written",
         [](const std::string& output) { return std::optional<Bytes>(test::read_file(output)); }, abc_sig},
    };
  }
};

TEST_F(OutputTest, AnExistingOutputIsReplacedOnlyAfterAYes) {
  // How the output's name is taken before the run: not at all, by a file answered No or Yes, or by
  // a link that leads nowhere answered No.
  enum class Answer { no_output, no, yes, no_for_a_link };
  const std::vector<std::pair<Answer, const char*>> answers = {
      {Answer::no_output, "no output yet: no question"},
      {Answer::no, "No"},
      {Answer::yes, "Yes"},
      {Answer::no_for_a_link, "a link that leads nowhere would be replaced too: No"}};
  for (const OutputCase& test : output_cases()) {
    for (const auto& [answer, answer_name] : answers) {
      SCOPED_TRACE(std::string(test.command) + ", " + answer_name);
      test::TempDir folder;
      const std::string input = folder.file(test.input);
      const std::string output = folder.file(test.output);
      test.prepare(input);
      if (answer == Answer::no_for_a_link) {
        // A link to a name that does not exist: the output's name is taken even though nothing is
        // reached through it, so the question must still come.
        fs::create_symlink("nowhere", output);
      } else if (answer != Answer::no_output) {
        test::write_file(output, older_output);
      }
      // Taken after the input and any older output are in place, to compare with after a No.
      const auto before = folder_contents(folder);

      DialogSequence expected = dialogs(ChooseFile(input));
      if (answer != Answer::no_output) {
        // The question names the output by its file name alone, not its full path.
        expected.push_back(std::make_shared<AnswerReplace>(std::string(test.output) + " exists already. Replace it?",
                                                           message_caption, answer == Answer::yes));
      }
      // After a No, neither a key dialog nor any box follows.
      const bool no = answer == Answer::no || answer == Answer::no_for_a_link;
      if (!no) {
        // Nothing happens meanwhile here: the output is left as the question's answer made it.
        for (const auto& dialog : test.succeeding([] {}, output)) expected.push_back(dialog);
      }
      // Runs the command, answering each dialog in the order of expected.
      run_with_dialogs([&] { run_command(test.id); }, expected);

      if (no) {
        EXPECT_EQ(folder_contents(folder), before);
      } else {
        // After Yes or with no earlier output, the output holds the new result, not older_output.
        EXPECT_EQ(test.written(output), test.expected);
        // Only the input and the output: neither a second output nor a leftover of the older one.
        EXPECT_EQ(folder.entries().size(), 2u);
      }
    }
  }
}

TEST_F(OutputTest, AnOutputThatAppearsAfterTheQuestionIsKept) {
  // No output exists when the command starts, so no replace question is asked; the output appears
  // only while the first dialog after the chooser is up.
  const Bytes appeared = test::text_bytes("written by another program meanwhile");
  for (const OutputCase& test : output_cases()) {
    SCOPED_TRACE(test.command);
    test::TempDir folder;
    const std::string input = folder.file(test.input);
    const std::string output = folder.file(test.output);
    test.prepare(input);
    const Bytes input_before = test::read_file(input);

    DialogSequence expected = dialogs(ChooseFile(input));
    // The meanwhile step writes the output during the key dialog, or during the hash warning, so
    // it exists only after the check before the question.
    for (const auto& dialog : test.failing([&] { test::write_file(output, appeared); }, output)) {
      expected.push_back(dialog);
    }
    run_with_dialogs([&] { run_command(test.id); }, expected);

    // The command leaves the output that appeared untouched.
    EXPECT_EQ(test::read_file(output), appeared);
    // The input is not changed either, even for decipher, whose input is an enciphered file.
    EXPECT_EQ(test::read_file(input), input_before);
    // Input and the output that appeared: the failing command leaves no file of its own.
    EXPECT_EQ(folder.entries().size(), 2u);
  }
}

// A folder is never replaced: the command fails at once, naming it, without
// a question and without asking for a key.
TEST_F(OutputTest, AFolderOfTheOutputsNameFailsTheCommandAtOnceAndStays) {
  for (const OutputCase& test : output_cases()) {
    SCOPED_TRACE(test.command);
    test::TempDir folder;
    const std::string input = folder.file(test.input);
    const std::string output = folder.file(test.output);
    test.prepare(input);
    // A folder, not a file, at the output's name, holding a file so that replacing it could not go
    // unnoticed.
    fs::create_directory(output);
    test::write_file(output + "/inside", older_output);

    run_with_dialogs([&] { run_command(test.id); },
                     dialogs(ChooseFile(input), ExpectMessage(failed(test.failure_text, output, "exists already"),
                                                              message_caption, wxICON_ERROR)));

    // Both the folder and the file inside it are kept.
    EXPECT_TRUE(fs::is_directory(output));
    EXPECT_EQ(test::read_file(output + "/inside"), older_output);
  }
}

// The key dialog refuses an empty key in a line of its own (no box); leaving
// it then ends the command before the cipher runs.
TEST_F(FileCommandTest, EmptyKeyIsRefusedInTheDialogAndTheCipherIsNotCalled) {
  const std::string path = make_file("plain", plain_);
  encipher(path, "good key");
  // Kept, to show later that a second encipher did not rewrite the "_c3" file.
  const Bytes enciphered = test::read_file(path + "_c3");
  // One answer for both runs: an empty key with Ok, refused inside the dialog, then Abort.
  const AnswerKeyDialog empty_then_abort({{KeyAction::ok_button, ""}, {KeyAction::abort_button}});

  fs::remove(path);
  // With "plain" removed, deciphering would write it; no box is expected after Abort.
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path + "_c3"), empty_then_abort);
  // Only the enciphered input remains: the refused empty key wrote no "plain".
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"plain_c3"});

  // Enciphering anew would write fresh filler: an unchanged "_c3" file shows the cipher did not run.
  make_file("plain", plain_);
  // Yes to the question lets the command go on to the key dialog, where the empty key is refused
  // and Abort ends it.
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path),
                AnswerReplace("plain_c3 exists already. Replace it?", message_caption, true), empty_then_abort);
  EXPECT_EQ(test::read_file(path + "_c3"), enciphered);
}

// A failing command: the file that was chosen, whether the key is asked for
// (none: refused before it), the core's own messages, then the failure box.
struct FailureCase {
  const char* name;
  wxWindowID id;
  // Puts the file to choose into the folder and returns its path.
  std::function<std::string(const test::TempDir& folder)> make;
  // The key typed with Ok; nullopt where the file is refused before the key dialog, which must
  // then not appear.
  std::optional<std::string> typed_key;
  // Warnings the core shows, with the news caption, between the key dialog and the failure box.
  std::vector<std::string> news;
  // The outcome word that opens the failure box.
  const char* word;
  // The cause, for the chosen path.
  std::function<std::string(const std::string& path)> cause;
};

// plain enciphered with key into folder's "letter_c3", the plain file removed.
std::string enciphered_letter(const test::TempDir& folder, const Bytes& plain, const std::string& key) {
  // Written, enciphered with the core under key, and removed, so only "letter_c3" remains.
  const std::string path = folder.file("letter");
  test::write_file(path, plain);
  encipher_with_core(path, key);
  fs::remove(path);
  return path + "_c3";
}

// The last part of a path, as the failure texts name the output.
std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

// The cause given for an output whose name would be too long, naming that output by its file name.
std::string name_too_long(const std::string& output) {
  return "the name " + file_name(output) + " would be longer than the file system allows";
}

std::vector<FailureCase> failure_cases(const Bytes& plain) {
  // For causes that do not depend on the chosen path.
  const auto fixed = [](std::string cause) { return [cause](const std::string&) { return cause; }; };
  // Makes a maker that writes content under name and returns its path.
  const auto file_of = [](std::string name, Bytes content) {
    return [name, content](const test::TempDir& folder) {
      test::write_file(folder.file(name), content);
      return folder.file(name);
    };
  };
  // 131 bytes is one block and one byte over; an empty file has no whole block either, so both get
  // this cause without asking for a key.
  const std::string not_enciphered = "not an enciphered file (its length is not a whole number of 130-byte blocks)";
  // Decipher cases first; the too-long cases use names of 253 bytes, so "_c3" gives 256 and ".sig"
  // 257, past the usual 255-byte limit for one name.
  std::vector<FailureCase> cases = {
      {"decipher with a wrong key", ID_MENU_DECIPHER,
       [plain](const test::TempDir& folder) { return enciphered_letter(folder, plain, "right key"); }, "wrong key",
       {"Could not decipher file"}, "error deciphering", fixed("wrong key, or not an enciphered file")},
      {"decipher a file cut after whole blocks", ID_MENU_DECIPHER,
       [](const test::TempDir& folder) {
         // Enciphered, the letter takes several blocks; two are left.
         const std::string path = enciphered_letter(folder, Bytes(1000, 'l'), "right key");
         // 2 × 130 = 260 bytes: whole blocks, so the length rule passes and the key is asked for,
         // but fewer than the header says.
         fs::resize_file(path, 2 * 130);
         return path;
       },
       "right key", {"Could not decipher file: it is shorter than its header says (truncated?)"},
       "error deciphering", fixed("the file is shorter than its header says (truncated?)")},
      {"decipher a file of a length no enciphered file has", ID_MENU_DECIPHER, file_of("notes_c3", Bytes(131, 'n')),
       std::nullopt, {}, "error deciphering", fixed(not_enciphered)},
      {"decipher an empty file", ID_MENU_DECIPHER, file_of("empty_c3", {}), std::nullopt, {}, "error deciphering",
       fixed(not_enciphered)},
      {"decipher a file whose name does not end in _c3", ID_MENU_DECIPHER,
       [plain](const test::TempDir& folder) {
         const std::string path = enciphered_letter(folder, plain, "right key");
         fs::rename(path, folder.file("letter.txt"));
         return folder.file("letter.txt");
       },
       std::nullopt, {}, "error deciphering", fixed("its name does not end in _c3")},
      {"encipher into a name too long for the file system", ID_MENU_ENCIPHER,
       file_of(std::string(253, 'p'), plain), std::nullopt, {}, "error enciphering",
       [](const std::string& path) { return name_too_long(path + "_c3"); }},
      {"hash into a name too long for the file system", ID_MENU_HASH, file_of(std::string(253, 'h'), plain),
       std::nullopt, {}, "no hash written", [](const std::string& path) { return name_too_long(path + ".sig"); }},
  };
  // The three unreadable-file cases are added only when test::reads_everything() returns false.
  if (!test::reads_everything()) {
    const auto unreadable = [](const std::string& name, const Bytes& content) {
      return [name, content](const test::TempDir& folder) {
        test::write_file(folder.file(name), content);
        // All permission bits cleared, so the command's read is expected to fail with "Permission
        // denied".
        fs::permissions(folder.file(name), fs::perms::none);
        return folder.file(name);
      };
    };
    cases.push_back({"encipher a file that may not be read", ID_MENU_ENCIPHER, unreadable("secret", plain),
                     std::nullopt, {}, "error enciphering", fixed("Permission denied")});
    cases.push_back({"decipher a file that may not be read", ID_MENU_DECIPHER,
                     unreadable("secret_c3", Bytes(260, 's')), std::nullopt, {}, "error deciphering",
                     fixed("Permission denied")});
    cases.push_back({"hash a file that may not be read", ID_MENU_HASH, unreadable("secret", plain), std::nullopt,
                     {}, "no hash written", fixed("Permission denied")});
  }
  return cases;
}

TEST_F(FileCommandTest, AFailureBoxNamesTheFileAndTheCauseAndOnlyWhatTheKeyDecidesWaitsForTheKey) {
  for (const FailureCase& test : failure_cases(plain_)) {
    SCOPED_TRACE(test.name);
    test::TempDir folder;
    const std::string path = test.make(folder);
    // The folder before the run, to show the failing command added nothing.
    const std::vector<std::string> before = folder.entries();

    // No key dialog where the file is refused before it: the guard of
    // FrameTest fails the test on a dialog not expected here.
    DialogSequence expected = dialogs(ChooseFile(path));
    // Key dialog only in the cases that get past the file checks.
    if (test.typed_key) expected.push_back(std::make_shared<AnswerKeyDialog>(KeyAction::ok_button, *test.typed_key));
    for (const std::string& news : test.news) {
      expected.push_back(std::make_shared<ExpectMessage>(news, news_caption, wxICON_WARNING));
    }
    expected.push_back(
        std::make_shared<ExpectMessage>(failed(test.word, path, test.cause(path)), message_caption, wxICON_ERROR));
    run_with_dialogs([&] { run_command(test.id); }, expected);

    EXPECT_EQ(folder.entries(), before) << "a failing command leaves no file behind";
  }
}

// A "_c3" path of exactly the given length in bytes, inside the test's folder.
std::string enciphered_path_of_length(const test::TempDir& folder, std::size_t length) {
  // The folder's path with the separator after it, as folder.file gives it for an empty name.
  const std::string prefix = folder.file("");
  // Fills with 'p' so the whole path has length bytes: with a 20-byte prefix and length 250, 227
  // 'p's plus "_c3" make 250.
  return prefix + std::string(length - prefix.size() - 3, 'p') + "_c3";
}

// The window once took paths of at most 196 bytes; any path the system takes works.
TEST_F(FileCommandTest, EnciphersAndDeciphersPathsOfAnyLengthTheSystemTakes) {
  // 196 and 197 lie on either side of the old limit; 250 and 600 lie well past it.
  for (const std::size_t length : {std::size_t{196}, std::size_t{197}, std::size_t{250}, std::size_t{600}}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    test::TempDir folder;
    const std::string path = folder.deep_path(length);
    test::write_file(path, plain_);
    wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), AnswerKeyDialog(KeyAction::ok_button, "k"),
                  ExpectMessage(written("enciphered", path + "_c3"), message_caption, wxICON_INFORMATION));
    // Removing the plain file lets the decipher write it anew and shows, by reading it back, what
    // it wrote.
    fs::remove(path);
    wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path + "_c3"), AnswerKeyDialog(KeyAction::ok_button, "k"),
                  ExpectMessage(written("deciphered", path), message_caption, wxICON_INFORMATION));
    EXPECT_EQ(test::read_file(path), plain_);
  }
}

TEST_F(FileCommandTest, DecipherTakesAPathLongerThanTheOldPathBuffer) {
  const std::string short_path = make_file("p", plain_);
  encipher(short_path, "k");
  // A 250-byte path, above the old limit of 196 bytes.
  const std::string long_path = enciphered_path_of_length(folder_, 250);
  fs::rename(short_path + "_c3", long_path);
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(long_path), AnswerKeyDialog(KeyAction::ok_button, "k"),
                ExpectMessage(written("deciphered", long_path.substr(0, long_path.size() - 3)), message_caption,
                              wxICON_INFORMATION));
  EXPECT_EQ(test::read_file(long_path.substr(0, long_path.size() - 3)), plain_);
}

// Long work: a file just above the size from which the progress dialog shows.
class LongWorkTest : public FileCommandTest {
 protected:
  void SetUp() override {
    FileCommandTest::SetUp();
    // A fixed seed, so every run enciphers the same bytes.
    std::mt19937_64 generator(7);
    // One byte above long_work_threshold, so the progress dialog must show for this file.
    big_ = test::random_bytes(generator, long_work_threshold + 1);
    path_ = make_file("big.bin", big_);
  }

  Bytes big_;
  std::string path_;
};

TEST_F(LongWorkTest, EncipherShowsProgressAndDecipherCanBeCancelled) {
  {
    // A watcher that only observes the progress dialog and never presses its Cancel.
    ProgressDialogWatcher progress(false);
    encipher(path_, "long key");
    EXPECT_TRUE(progress.seen());
    EXPECT_EQ(progress.title(), "enciphering");
    // The message holds the file name followed by a line break, and ends with a percentage.
    EXPECT_NE(progress.message().find("big.bin\n"), std::string::npos) << progress.message();
    EXPECT_EQ(progress.message().back(), '%') << progress.message();
  }
  fs::remove(path_);
  {
    // This watcher presses Cancel, which ends the decipher with the information box below.
    ProgressDialogWatcher progress(true);
    wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path_ + "_c3"),
                  AnswerKeyDialog(KeyAction::ok_button, "long key"),
                  ExpectMessage("cacelled by user", message_caption, wxICON_INFORMATION));
    EXPECT_TRUE(progress.cancel_pressed());
    EXPECT_EQ(progress.title(), "deciphering");
  }
  // With the plain file removed and the decipher cancelled, only the enciphered input is left: no
  // part of "big.bin" is written.
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"big.bin_c3"});
}

TEST_F(LongWorkTest, CancelledEncipherLeavesNoOutput) {
  ProgressDialogWatcher progress(true);
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path_), AnswerKeyDialog(KeyAction::ok_button, "k"),
                ExpectMessage("cacelled by user", message_caption, wxICON_INFORMATION));
  EXPECT_TRUE(progress.cancel_pressed());
  // The cancelled encipher leaves the input whole and no "_c3" file beside it.
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(test::read_file(path_), big_);
}

}  // namespace
}  // namespace mites::gui_test
