// The encipher and decipher commands, from the file chooser through the key
// dialog and the cipher to the outcome box, with the files they leave.
#include <filesystem>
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

const std::string message_caption = "Message:";
const std::string news_caption = "News:";

class FileCommandTest : public FrameTest {
 protected:
  std::string make_file(const std::string& name, const Bytes& content) {
    const std::string path = folder_.file(name);
    test::write_file(path, content);
    return path;
  }

  // Deciphers a copy of an enciphered file with the core, to learn which key
  // and settings the window used; none when the key does not fit.
  static std::optional<Bytes> decipher_copy(const std::string& enciphered, const std::string& key) {
    test::TempDir elsewhere;
    const std::string copy = elsewhere.file("copy_c3");
    fs::copy_file(enciphered, copy);
    RecordingSink quiet;
    if (!decfile(copy, reinterpret_cast<const byte*>(key.data()), static_cast<std::int32_t>(key.size()), rounds,
                 mixcount, half, chained)) {
      return std::nullopt;
    }
    return test::read_file(elsewhere.file("copy"));
  }

  void encipher(const std::string& path, const std::optional<std::string>& typed_key) {
    wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path),
                  AnswerKeyDialog(KeyAction::ok_button, typed_key), ExpectMessage("enciphered", message_caption));
  }

  test::TempDir folder_;
  const Bytes plain_ = test::text_bytes("Jumping mites leap from byte to byte.\n");
};

TEST_F(FileCommandTest, EncipherThenDecipherThroughTheWindowGivesTheFileBack) {
  const std::string plain_path = make_file("letter.txt", plain_);
  ProgressDialogWatcher progress(false);

  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(plain_path),
                AnswerKeyDialog(KeyAction::ok_button, "mite key"), ExpectMessage("enciphered", message_caption));
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"letter.txt", "letter.txt_c3"}));
  EXPECT_EQ(test::read_file(plain_path), plain_);
  EXPECT_EQ(decipher_copy(plain_path + "_c3", "mite key"), plain_);

  fs::remove(plain_path);
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(plain_path + "_c3"),
                AnswerKeyDialog(KeyAction::enter_key_event, "mite key"),
                ExpectMessage("deciphered", message_caption));
  EXPECT_EQ(test::read_file(plain_path), plain_);
  EXPECT_FALSE(progress.seen()) << "a small file needs no progress dialog";
}

TEST_F(FileCommandTest, OkWithoutEditingEnciphersWithTheDefaultKeyText) {
  const std::string path = make_file("plain", plain_);
  encipher(path, std::nullopt);
  EXPECT_EQ(decipher_copy(path + "_c3", settings::default_key_text), plain_);
}

TEST_F(FileCommandTest, AbortInTheFirstCommandOfTheRunUsesTheInitialKey) {
  const std::string path = make_file("plain", plain_);
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), AnswerKeyDialog(KeyAction::abort_button),
                ExpectMessage("enciphered", message_caption));
  EXPECT_EQ(decipher_copy(path + "_c3", settings::initial_key), plain_);
}

TEST_F(FileCommandTest, AbortOrCloseBoxGoesOnWithTheKeyOfTheLastOk) {
  encipher(make_file("first", plain_), "earlier key");
  for (KeyAction action : {KeyAction::abort_button, KeyAction::close_box}) {
    const std::string path = make_file(action == KeyAction::abort_button ? "aborted" : "closed", plain_);
    wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), AnswerKeyDialog(action, "never used"),
                  ExpectMessage("enciphered", message_caption));
    EXPECT_EQ(decipher_copy(path + "_c3", "earlier key"), plain_);
  }
}

struct CommandCase {
  const char* name;
  const wxWindowID* id;
  const char* failure_text;
};

const std::vector<CommandCase> both_commands = {
    {"encipher", &ID_MENU_ENCIPHER, "error enciphering"},
    {"decipher", &ID_MENU_DECIPHER, "error deciphering"},
};

TEST_F(FileCommandTest, CancelledChooserStillAsksForTheKeyThenReportsTheFailure) {
  for (const CommandCase& command : both_commands) {
    SCOPED_TRACE(command.name);
    wxTEST_DIALOG(run_command(*command.id), CancelChooser(), AnswerKeyDialog(KeyAction::ok_button, "a key"),
                  ExpectMessage(command.failure_text, message_caption));
    EXPECT_TRUE(folder_.entries().empty());
  }
}

TEST_F(FileCommandTest, EmptyKeyIsReportedAndTheCipherIsNotCalled) {
  const std::string path = make_file("plain", plain_);
  encipher(path, "good key");
  const Bytes enciphered = test::read_file(path + "_c3");
  const ExpectMessage empty_key("The key is empty: please enter a key.", news_caption);

  fs::remove(path);
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path + "_c3"), AnswerKeyDialog(KeyAction::ok_button, ""),
                empty_key, ExpectMessage("error deciphering", message_caption));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"plain_c3"});

  // Enciphering anew would write fresh filler: an unchanged "_c3" file shows the cipher did not run.
  make_file("plain", plain_);
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), AnswerKeyDialog(KeyAction::ok_button, ""),
                empty_key, ExpectMessage("error enciphering", message_caption));
  EXPECT_EQ(test::read_file(path + "_c3"), enciphered);
}

TEST_F(FileCommandTest, DecipheringWithAWrongKeyShowsWhyThenTheFailure) {
  const std::string path = make_file("plain", plain_);
  encipher(path, "right key");
  fs::remove(path);
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path + "_c3"),
                AnswerKeyDialog(KeyAction::ok_button, "wrong key"),
                ExpectMessage("Could not decipher file", news_caption),
                ExpectMessage("error deciphering", message_caption));
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"plain_c3"});
}

// A path of exactly the given length in bytes, inside the test's folder.
std::string path_of_length(const test::TempDir& folder, std::size_t length) {
  const std::string prefix = folder.file("");
  return prefix + std::string(length - prefix.size(), 'p');
}

TEST_F(FileCommandTest, EncipherTakesPathsUpTo196BytesAndTouchesNothingForLongerOnes) {
  struct PathCase {
    std::size_t length;
    bool enciphers;
  };
  for (const PathCase& test : {PathCase{encfile_max_path, true}, PathCase{197, false}, PathCase{198, false},
                               PathCase{199, false}, PathCase{250, false}}) {
    SCOPED_TRACE(std::to_string(test.length) + " bytes");
    test::TempDir folder;
    const std::string path = path_of_length(folder, test.length);
    test::write_file(path, plain_);
    wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path), AnswerKeyDialog(KeyAction::ok_button, "k"),
                  ExpectMessage(test.enciphers ? "enciphered" : "error enciphering", message_caption));
    EXPECT_EQ(folder.entries().size(), test.enciphers ? 2u : 1u);
    EXPECT_EQ(test::read_file(path), plain_);
  }
}

TEST_F(FileCommandTest, DecipherTakesAPathLongerThanTheOldPathBuffer) {
  const std::string short_path = make_file("p", plain_);
  encipher(short_path, "k");
  const std::string long_path = path_of_length(folder_, 250);
  fs::rename(short_path + "_c3", long_path);
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(long_path), AnswerKeyDialog(KeyAction::ok_button, "k"),
                ExpectMessage("deciphered", message_caption));
  EXPECT_EQ(test::read_file(long_path.substr(0, long_path.size() - 3)), plain_);
}

// Long work: a file just above the size from which the progress dialog shows.
class LongWorkTest : public FileCommandTest {
 protected:
  void SetUp() override {
    FileCommandTest::SetUp();
    std::mt19937_64 generator(7);
    big_ = test::random_bytes(generator, long_work_threshold + 1);
    path_ = make_file("big.bin", big_);
  }

  Bytes big_;
  std::string path_;
};

TEST_F(LongWorkTest, EncipherShowsProgressAndDecipherCanBeCancelled) {
  {
    ProgressDialogWatcher progress(false);
    encipher(path_, "long key");
    EXPECT_TRUE(progress.seen());
    EXPECT_EQ(progress.title(), "enciphering");
    EXPECT_NE(progress.message().find("big.bin\n"), std::string::npos) << progress.message();
    EXPECT_EQ(progress.message().back(), '%') << progress.message();
  }
  fs::remove(path_);
  {
    ProgressDialogWatcher progress(true);
    wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path_ + "_c3"),
                  AnswerKeyDialog(KeyAction::ok_button, "long key"),
                  ExpectMessage("cacelled by user", message_caption));
    EXPECT_TRUE(progress.cancel_pressed());
    EXPECT_EQ(progress.title(), "deciphering");
  }
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"big.bin_c3"});
}

TEST_F(LongWorkTest, CancelledEncipherLeavesNoOutput) {
  ProgressDialogWatcher progress(true);
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path_), AnswerKeyDialog(KeyAction::ok_button, "k"),
                ExpectMessage("cacelled by user", message_caption));
  EXPECT_TRUE(progress.cancel_pressed());
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(test::read_file(path_), big_);
}

}  // namespace
}  // namespace mites::gui_test
