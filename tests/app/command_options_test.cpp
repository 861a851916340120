// The window's command options (--encipher, --decipher, --hash, --check), as
// the file managers' right-click actions give them: every file runs the one
// command, whatever its name says, with the key asked once. Key files given
// without a command are shown, and the GNOME file manager's scripts run the
// options.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/toplevel.h>

#include "app/app.h"
#include "app/command_line.h"
#include "app/file_manager_scripts.h"
#include "app/toolkit_bridge.h"
#include "common/news.h"
#include "hash/file_hash.h"
#include "longnum/numtheory.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

const std::string message_caption = "Message:";

Bytes counting_bytes(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), 1);
  return bytes;
}

// The title of the key dialog that is open (the test hook answers it without
// showing it); empty when none is.
std::string key_dialog_title_shown() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<CiDet*>(window); dialog != nullptr && !dialog->IsBeingDeleted()) {
      return to_utf8(dialog->GetTitle());
    }
  }
  return {};
}

TEST(KeyDialogTitle, NamesTheFileOrCountsTheFiles) {
  struct Case {
    std::vector<std::string> paths;
    std::string title;
  };
  for (const Case& test : {Case{{"/home/u/notes.txt"}, "Key for notes.txt"}, Case{{"a_c3", "b"}, "Key for 2 files"},
                           Case{{"/x/a", "/x/b", "/y/c"}, "Key for 3 files"}}) {
    EXPECT_EQ(to_utf8(key_dialog_title(test.paths)), test.title);
  }
}

class CommandOptionsTest : public FrameTest {
 protected:
  std::string make_file(const std::string& name, const Bytes& content = counting_bytes(200)) {
    const std::string path = folder_.file(name);
    test::write_file(path, content);
    return path;
  }

  // Runs command on paths as start-up does for the command line, and lets the frame work.
  void run(FileCommand command, const std::vector<std::string>& paths) {
    frame_->run_on_files(command, paths);
    pump_events(std::chrono::milliseconds(50));
  }

  test::TempDir folder_;
};

// The command option wins over the names: "_c3" and ".sig" names are
// enciphered too, and the three files share one key dialog, typed twice, and
// one results list.
TEST_F(CommandOptionsTest, EncipherOnThreeFilesAsksTheKeyOnce) {
  const std::vector<std::string> files = {make_file("letter.txt"), make_file("old_c3"), make_file("notes.sig")};
  std::string title;
  const AnswerKeyDialog answer = AnswerKeyDialog(KeyAction::ok_button, "one key for three files").meanwhile([&] {
    title = key_dialog_title_shown();
  });
  const ExpectResults results;
  wxTEST_DIALOG(run(FileCommand::encipher, files), answer, results);
  EXPECT_EQ(results.shown_rows(), (std::vector<std::string>{listed(files[0], "enciphered", files[0] + "_c3"),
                                                            listed(files[1], "enciphered", files[1] + "_c3"),
                                                            listed(files[2], "enciphered", files[2] + "_c3")}));
  EXPECT_TRUE(answer.had_repeat_row()) << "a key that enciphers is typed twice";
  EXPECT_EQ(title, "Key for 3 files");
  EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"letter.txt", "letter.txt_c3", "notes.sig", "notes.sig_c3",
                                                         "old_c3", "old_c3_c3"}));
}

TEST_F(CommandOptionsTest, DecipherRefusesANameWithoutC3BeforeTheKeyAndDeciphersTheRest) {
  const std::string key = "the key of both";
  const std::string first = make_file("first.bin");
  const std::string second = make_file("second.bin");
  const Bytes first_plain = test::read_file(first);
  encipher_with_core(first, key);
  encipher_with_core(second, key);
  fs::remove(first);
  fs::remove(second);
  std::string title;
  const AnswerKeyDialog answer =
      AnswerKeyDialog(KeyAction::ok_button, key).meanwhile([&] { title = key_dialog_title_shown(); });
  const ExpectResults results;
  wxTEST_DIALOG(run(FileCommand::decipher, {first + "_c3", folder_.file("plain.txt"), second + "_c3"}), answer,
                results);
  EXPECT_EQ(results.shown_rows(),
            (std::vector<std::string>{
                listed(first + "_c3", "deciphered", first), listed(second + "_c3", "deciphered", second),
                listed(folder_.file("plain.txt"), "error deciphering", "", "its name does not end in _c3")}));
  EXPECT_FALSE(answer.had_repeat_row()) << "deciphering types the key once";
  EXPECT_EQ(title, "Key for 2 files") << "the refused file asks no key";
  EXPECT_EQ(test::read_file(first), first_plain);
}

// Hashing and checking need no key: no key dialog comes. A file to check may
// be named by itself or by its ".sig" file; a "_c3" name is hashed, not deciphered.
TEST_F(CommandOptionsTest, HashAndCheckRunOnEveryFileWithoutAKey) {
  const std::string plain = make_file("plain.bin");
  const std::string enciphered = make_file("sealed_c3");
  const ExpectResults hashed;
  wxTEST_DIALOG(run(FileCommand::hash, {plain, enciphered}), hashed);
  EXPECT_EQ(hashed.shown_rows(), (std::vector<std::string>{listed(plain, "hash written", plain + ".sig"),
                                                           listed(enciphered, "hash written", enciphered + ".sig")}));
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"plain.bin", "plain.bin.sig", "sealed_c3", "sealed_c3.sig"}));

  test::write_file(enciphered, counting_bytes(201));
  const ExpectResults checked;
  wxTEST_DIALOG(run(FileCommand::check, {plain + ".sig", enciphered}), checked);
  EXPECT_EQ(checked.shown_rows(),
            (std::vector<std::string>{
                listed(plain, "unchanged"),
                listed(enciphered, "check hash", "",
                       "FAILED: " + enciphered + " has changed since " + enciphered + ".sig was written")}));
}

// Start-up hands the command line's command to the frame with its files: no
// question about what to do with a name that does not say.
TEST(WindowCommandOptions, StartUpRunsTheCommandOfTheCommandLine) {
  test::TempDir folder;
  const std::string path = folder.file("page.bin");
  test::write_file(path, counting_bytes(150));
  GtestModalHook unexpected(__FILE__, __LINE__, "StartUpRunsTheCommandOfTheCommandLine");
  wxWindow* first_frame = wxTheApp->GetTopWindow();

  open_at_start({path}, FileCommand::hash);
  ASSERT_TRUE(wxTheApp->OnInit());
  wxWindow* frame = wxTheApp->GetTopWindow();
  wxTEST_DIALOG(pump_events(std::chrono::milliseconds(200)),
                ExpectMessage(written("hash written", path + ".sig"), message_caption, wxICON_INFORMATION));
  EXPECT_TRUE(fs::exists(path + ".sig"));
  frame->Destroy();
  wxTheApp->SetTopWindow(first_frame);
  pump_events(std::chrono::milliseconds(50));
}

TEST(WindowCommandOptions, CommandOptionsAreRead) {
  using Kind = StartupRequest::Kind;
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    std::optional<FileCommand> command;
    std::vector<std::string> files;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--encipher", "a", "b_c3"}, Kind::open_window, FileCommand::encipher, {"a", "b_c3"}, ""},
      {{"a.sig", "--check"}, Kind::open_window, FileCommand::check, {"a.sig"}, ""},
      {{"--decipher", "--decipher", "x_c3"}, Kind::open_window, FileCommand::decipher, {"x_c3"}, ""},
      {{"--hash", "--", "--check"}, Kind::open_window, FileCommand::hash, {"--check"}, ""},
      {{"--sign", "a", "b"}, Kind::open_window, FileCommand::sign, {"a", "b"}, ""},
      {{"--verify", "a.rsg"}, Kind::open_window, FileCommand::verify, {"a.rsg"}, ""},
      {{"a", "b"}, Kind::open_window, std::nullopt, {"a", "b"}, ""},
      {{"--hash"}, Kind::usage_error, std::nullopt, {}, "a command option needs at least one file"},
      {{"--hash", "--check", "a"}, Kind::usage_error, std::nullopt, {}, "only one command option is allowed"},
      {{"--encipher", "a", "--help"}, Kind::help, std::nullopt, {}, ""},
      {{"--install-file-manager-scripts"}, Kind::install_scripts, std::nullopt, {}, ""},
      {{"--install-file-manager-scripts", "a"},
       Kind::usage_error,
       std::nullopt,
       {},
       "--install-file-manager-scripts takes no file and no other option"},
      {{"--hash", "a", "--install-file-manager-scripts"},
       Kind::usage_error,
       std::nullopt,
       {},
       "--install-file-manager-scripts takes no file and no other option"},
  };
  for (const Case& test : cases) {
    std::string joined;
    for (const std::string& argument : test.arguments) joined.append("[").append(argument).append("]");
    SCOPED_TRACE(joined);
    const StartupRequest request = parse_command_line(test.arguments);
    EXPECT_EQ(request.kind, test.kind);
    EXPECT_EQ(request.command, test.command);
    EXPECT_EQ(request.files, test.files);
    EXPECT_EQ(request.error, test.error);
  }
}

// A key file given without a command is shown, not enciphered or hashed; the
// other files run after it. A private key file others can read is refused, as
// the tool refuses it.
TEST_F(CommandOptionsTest, AKeyFileIsShownAndNotWorkedOn) {
  const std::string golden = MITES_GOLDEN_DIR;
  const std::string public_key = folder_.file("golden.r_exp");
  const std::string private_key = folder_.file("golden.r_key");
  fs::copy_file(golden + "/golden.r_exp", public_key);
  fs::copy_file(golden + "/golden.r_key", private_key);
  fs::permissions(private_key, fs::perms::owner_read | fs::perms::owner_write);
  const std::string about_golden = "id: golden\nname: Golden Owner\nbits: 512\n";
  const std::string fingerprint = "fingerprint: 9cd9 27ce 7e30 f0c4 907d dfe5 cfd1 f34d";
  const std::string page = make_file("page.bin");
  const auto before = folder_.entries();
  // Reading a private key set draws random numbers for its tests, not for a
  // secret: the warning about weak ones stays for a use that matters.
  const bool warning_was_pending = weak_random_warning_pending();
  set_weak_random_warning(true);

  wxTEST_DIALOG(frame_->open_files({public_key, private_key, page}),
                ExpectMessage(public_key + "\n" + about_golden + "holds: public key set\n" + fingerprint,
                              message_caption, wxICON_INFORMATION),
                ExpectMessage(private_key + "\n" + about_golden + "holds: private key set\npassphrase: none\n" +
                                  fingerprint,
                              message_caption, wxICON_INFORMATION),
                AnswerEncipherOrHash(page, EncipherOrHash::cancel));
  EXPECT_EQ(folder_.entries(), before);
  EXPECT_TRUE(weak_random_warning_pending());
  set_weak_random_warning(warning_was_pending);

  fs::permissions(private_key, fs::perms::others_read, fs::perm_options::add);
  wxTEST_DIALOG(frame_->open_files({private_key}),
                ExpectMessage(private_key + ": others can read this private key (mode 0604); chmod 600 it",
                              message_caption, wxICON_ERROR));
}

// The scripts folder follows XDG_DATA_HOME where it is an absolute path, else HOME.
TEST(FileManagerScripts, TheFolderFollowsTheUsersDataHome) {
  struct Case {
    const char* data_home;
    const char* home;
    std::string folder;
  };
  const char* saved_data_home = std::getenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string kept_data_home = saved_data_home != nullptr ? saved_data_home : "";
  const std::string kept_home = saved_home != nullptr ? saved_home : "";
  for (const Case& test : {Case{"/data", "/home/u", "/data/nautilus/scripts"},
                           Case{nullptr, "/home/u", "/home/u/.local/share/nautilus/scripts"},
                           Case{"relative", "/home/u", "/home/u/.local/share/nautilus/scripts"},
                           Case{nullptr, nullptr, ""}}) {
    SCOPED_TRACE(test.folder);
    const auto set = [](const char* name, const char* value) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    };
    set("XDG_DATA_HOME", test.data_home);
    set("HOME", test.home);
    EXPECT_EQ(file_manager_scripts_folder(), test.folder);
  }
  if (saved_data_home != nullptr) {
    setenv("XDG_DATA_HOME", kept_data_home.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  if (saved_home != nullptr) setenv("HOME", kept_home.c_str(), 1);
}

// What `sh SCRIPT ARGS` passes on, with a jumping-mites first on PATH that
// prints its arguments one a line.
std::string arguments_passed_by(const std::string& script, const std::string& arguments, const test::TempDir& bin) {
  const std::string command = "PATH='" + bin.path().string() + "':\"$PATH\" sh '" + script + "' " + arguments;
  return run_shell(command).output;
}

// Each script runs its option on the selected files as they are, names with
// spaces or a leading "-" included; installing again replaces the scripts and
// leaves the user's own alone.
TEST(FileManagerScripts, EachScriptRunsItsOptionOnTheSelectedFiles) {
  test::TempDir scripts;
  test::TempDir bin;
  test::write_file(bin.file("jumping-mites"), test::text_bytes("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done\n"));
  fs::permissions(bin.file("jumping-mites"), fs::perms::owner_all);
  fs::create_directories(scripts.path() / "Jumping Mites");
  test::write_file(scripts.path() / "Jumping Mites" / "Encipher", test::text_bytes("an older script"));
  test::write_file(scripts.file("mine"), test::text_bytes("the user's own script"));

  std::string error;
  const std::string written_to = install_file_manager_scripts(scripts.path().string(), error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(written_to, scripts.file("Jumping Mites"));
  struct Case {
    const char* script;
    const char* option;
  };
  for (const Case& test : {Case{"Encipher", "--encipher"}, Case{"Decipher", "--decipher"}, Case{"Hash", "--hash"},
                           Case{"Check", "--check"}, Case{"Sign", "--sign"}, Case{"Verify", "--verify"}}) {
    SCOPED_TRACE(test.script);
    const fs::path script = fs::path(written_to) / test.script;
    EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(arguments_passed_by(script.string(), "'a file' -b c_c3", bin),
              std::string(test.option).append("\n--\na file\n-b\nc_c3\n"));
  }
  EXPECT_EQ(test::read_file(scripts.file("mine")), test::text_bytes("the user's own script"));
  EXPECT_EQ(scripts.entries(), (std::vector<std::string>{"Jumping Mites", "mine"}));

  test::write_file(scripts.file("blocked"), test::text_bytes("a file where the folder would go"));
  EXPECT_EQ(install_file_manager_scripts(scripts.file("blocked"), error), "");
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace mites::gui_test
