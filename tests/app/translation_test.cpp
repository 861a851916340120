// Every literal of the window passes through the translation hook when it is used.
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "app/command_line.h"
#include "app/ids.h"
#include "app/toolkit_bridge.h"
#include "common/settings.h"
#include "common/translate.h"
#include "gui_test_support.h"
#include "hash/file_hash.h"
#include "test_support.h"

namespace mites::gui_test {
namespace {

// The prefix the test translator puts before each text it is given, so a caption that starts with
// it went through the hook and one without it did not.
const std::string mark = "[tr]";

// Marks every looked-up text, and puts the toolkit's lookup back afterwards.
class TranslationTest : public FrameTest {
 protected:
  // The marking translator goes in before FrameTest::SetUp builds the frame, because the window's
  // captions are looked up as it is made; in the other order they would carry no mark.
  void SetUp() override {
    previous_ = set_translator([](std::string_view text) { return mark + std::string(text); });
    FrameTest::SetUp();
  }
  // The frame is torn down first, then the lookup saved in previous_ is put back, so later tests
  // see the translator they had before.
  void TearDown() override {
    FrameTest::TearDown();
    set_translator(std::move(previous_));
  }

  // The translator that set_translator returned in SetUp; TearDown moves it back.
  Translator previous_;
};

// A message catalogue in the toolkit's binary format (a header of seven words,
// the tables of originals and translations, then the strings), built in memory.
wxScopedCharBuffer message_catalogue(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Seven header words: the first fixed word, 0, the entry count n, the offset 28 of the originals
  // table (7 words of 4 bytes), the offset 28 + 8n of the translations table (each entry is a
  // length word and an offset word), and two zeros, so no hash table. With two entries the tables
  // start at 28 and 44.
  std::vector<std::uint32_t> words = {0x950412de, 0, static_cast<std::uint32_t>(entries.size()), 28,
                                      static_cast<std::uint32_t>(28 + 8 * entries.size()), 0, 0};
  std::string strings;
  // Strings follow the header and both tables, at 28 + 16n bytes; with two entries that is byte
  // 60.
  const auto strings_start = static_cast<std::uint32_t>(28 + 16 * entries.size());
  std::vector<std::uint32_t> originals, translations;
  // All originals are laid out before all translations, each with its length (not counting the
  // zero after it) and its offset from the start of the buffer.
  for (const auto& [original, translation] : entries) {
    originals.insert(originals.end(), {static_cast<std::uint32_t>(original.size()),
                                       static_cast<std::uint32_t>(strings_start + strings.size())});
    strings += original + '\0';
  }
  for (const auto& [original, translation] : entries) {
    translations.insert(translations.end(), {static_cast<std::uint32_t>(translation.size()),
                                             static_cast<std::uint32_t>(strings_start + strings.size())});
    strings += translation + '\0';
  }
  words.insert(words.end(), originals.begin(), originals.end());
  words.insert(words.end(), translations.begin(), translations.end());
  // The words are copied as raw bytes in the host's byte order, then the string area is appended.
  std::string data(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(std::uint32_t));
  data += strings;
  wxCharBuffer buffer(data.size());
  std::memcpy(buffer.data(), data.data(), data.size());
  return buffer;
}

// With an in-memory German catalogue installed, tr gives the German text for a known original and
// the original for an unknown one; once the translations object is removed, tr gives the original
// again, so tr follows whatever lookup the toolkit currently has.
TEST(ToolkitTranslation, StartUpInstallsTheToolkitsLookupAsTheTranslator) {
  // Serves the same catalogue from memory for any domain asked, so no catalogue file is needed.
  class MemoryLoader : public wxTranslationsLoader {
   public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
      // The entry with the empty original is the catalogue's header; its charset line has the
      // strings read as UTF-8.
      return wxMsgCatalog::CreateFromData(message_catalogue({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                             {"Quit the application", "Programm beenden"}}),
                                          domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override { return {}; }
  };
  // wxTranslations::Set hands the object to the toolkit, and the Set(nullptr) at the end deletes
  // it.
  auto* translations = new wxTranslations();
  translations->SetLoader(new MemoryLoader());
  translations->SetLanguage("de");
  wxTranslations::Set(translations);
  // AddCatalog asks the loader for the "mites" domain in German; the checks below mean nothing if
  // this fails, so the test stops here.
  ASSERT_TRUE(translations->AddCatalog("mites"));
  EXPECT_EQ(tr("Quit the application"), "Programm beenden");
  EXPECT_EQ(tr("about program:"), "about program:");
  wxTranslations::Set(nullptr);
  EXPECT_EQ(tr("Quit the application"), "Quit the application");
}

// The window in German: LANGUAGE asks for it, the catalog built beside the
// programs gives it, and the toolkit's lookup (the translator) finds it.
class GermanWindowTest : public FrameTest {
 protected:
  // LANGUAGE is saved for TearDown, then set and the build's catalogs installed before
  // FrameTest::SetUp, since the frame's captions are translated while it is built.
  void SetUp() override {
    const char* language = std::getenv("LANGUAGE");
    previous_language_ = language == nullptr ? std::nullopt : std::optional<std::string>(language);
    setenv("LANGUAGE", "de", 1);
    install_catalogs(MITES_CATALOG_DIR);
    FrameTest::SetUp();
  }
  void TearDown() override {
    FrameTest::TearDown();
    // Drops the translations installed by install_catalogs, so the tests after this one get
    // untranslated texts.
    wxTranslations::Set(nullptr);
    if (previous_language_) {
      setenv("LANGUAGE", previous_language_->c_str(), 1);
    } else {
      unsetenv("LANGUAGE");
    }
  }

  // nullopt when LANGUAGE was unset, so TearDown unsets it again instead of leaving it empty.
  std::optional<std::string> previous_language_;
};

TEST_F(GermanWindowTest, MenusAndCoreCaptionsAreGerman) {
  wxMenuBar* bar = frame_->GetMenuBar();
  // Labels are compared as GetItemLabel gives them, with the mnemonic & and the accelerator after
  // the tab.
  EXPECT_EQ(to_utf8(bar->GetMenuLabel(0)), "&Datei");
  EXPECT_EQ(to_utf8(bar->GetMenu(0)->FindItem(ID_MENU_QUIT)->GetItemLabel()), "Beenden\tAlt-F4");
  EXPECT_EQ(to_utf8(bar->GetMenu(1)->FindItem(ID_MENU_ENCIPHER)->GetItemLabel()), "verschlüsseln");
  // The core looks its captions up through the same translator.
  EXPECT_EQ(tr("News:"), "Hinweis:");
  // A file-format literal has no translation and stays the original.
  EXPECT_EQ(tr("hashing_mites_65: "), "hashing_mites_65: ");
}

// Every menu title and item label must start with the mark; a help text may be empty, but if it
// has text, that text must start with the mark too.
TEST_F(TranslationTest, MenuTitlesLabelsAndHelpTextsAreLookedUp) {
  wxMenuBar* bar = frame_->GetMenuBar();
  for (std::size_t menu = 0; menu < bar->GetMenuCount(); ++menu) {
    // rfind from position 0 matches only at the start, so it tests for a prefix; a failure prints
    // the label.
    EXPECT_EQ(to_utf8(bar->GetMenuLabel(menu)).rfind(mark, 0), 0u) << to_utf8(bar->GetMenuLabel(menu));
    for (const wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems()) {
      EXPECT_EQ(to_utf8(item->GetItemLabel()).rfind(mark, 0), 0u) << to_utf8(item->GetItemLabel());
      const std::string help = to_utf8(item->GetHelp());
      EXPECT_TRUE(help.empty() || help.rfind(mark, 0) == 0) << help;
    }
  }
}

TEST_F(TranslationTest, KeyDialogTextsAreLookedUp) {
  CiDet dialog(frame_, wxID_ANY, true);
  EXPECT_EQ(to_utf8(dialog.label()->GetLabel()), mark + "Key:");
  EXPECT_EQ(to_utf8(dialog.ok_button()->GetLabel()), mark + "Ok");
  EXPECT_EQ(to_utf8(dialog.repeat_label()->GetLabel()), mark + "Repeat:");
  EXPECT_EQ(to_utf8(dialog.abort_button()->GetLabel()), mark + "Abort");
  EXPECT_EQ(to_utf8(dialog.generate_button()->GetLabel()), mark + "Generate");
  // The lines the dialog shows under the fields.
  dialog.key_field()->WriteText("qwerty123");
  EXPECT_EQ(to_utf8(dialog.strength_line()->GetLabel()).rfind(mark + "key strength: weak (about ", 0), 0u);
  // Ok with the built-in default key and then with an empty key each leaves a refusal line; only
  // the third answer, a plain key, ends the dialog with wxID_OK.
  answer_key_dialog(dialog, KeyAction::ok_button, settings::default_key_text);
  EXPECT_EQ(to_utf8(dialog.refusal_line()->GetLabel()).rfind(mark + "this key is built into", 0), 0u);
  answer_key_dialog(dialog, KeyAction::ok_button, "");
  EXPECT_EQ(to_utf8(dialog.refusal_line()->GetLabel()).rfind(mark + "The key is empty", 0), 0u);
  answer_key_dialog(dialog, KeyAction::ok_button, "mite key");
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

// Enciphering through the menu: wxTEST_DIALOG answers the file chooser, the replace question, two
// rounds of the key dialog (the first with differing keys) and the two messages in order, each
// text and caption carrying the mark.
TEST_F(TranslationTest, CommandTextsAndCaptionsAreLookedUp) {
  test::TempDir folder;
  const std::string path = folder.file("plain");
  test::write_file(path, test::text_bytes("plain text"));
  // An existing plain_c3 beside the input raises the replace question; answering true lets the
  // command go on.
  test::write_file(path + "_c3", test::text_bytes("older output"));
  wxTEST_DIALOG(run_command(ID_MENU_ENCIPHER), ChooseFile(path),
                AnswerReplace(mark + "plain_c3 exists already. Replace it?", mark + "Message:", true),
                AnswerKeyDialog({{KeyAction::ok_button, "one key", "another key"}, {KeyAction::ok_button, "key"}}),
                ExpectMessage(mark + "The two keys differ: please type the key again.", mark + "News:", wxICON_WARNING),
                ExpectMessage(mark + "enciphered\n" + path + "_c3", mark + "Message:", wxICON_INFORMATION));
}

// Checking a file with no signature file beside it gives an error whose single mark sits before
// the file name, so the whole sentence is looked up once and the name filled in afterwards; the
// system's error text carries no mark.
TEST_F(TranslationTest, TitleHintAndCheckTextsAreLookedUp) {
  EXPECT_EQ(to_utf8(frame_->GetTitle()), mark + "Jumping Mites");
  EXPECT_EQ(to_utf8(frame_->hint()->GetLabel()), mark + "Drop a file here, or choose a command from the menu");
  test::TempDir folder;
  const std::string path = folder.file("plain");
  test::write_file(path, test::text_bytes("plain text"));
  wxTEST_DIALOG(run_command(ID_MENU_CHECK), ChooseFile(path),
                ExpectMessage(mark + sigfile_name(path) + " cannot be read: No such file or directory",
                              mark + "Message:", wxICON_ERROR));
}

// A file whose name does not end in _c3 is refused; failed() puts together the marked heading, the
// path and the marked reason.
TEST_F(TranslationTest, RefusalTextsAreLookedUp) {
  test::TempDir folder;
  const std::string path = folder.file("plain");
  test::write_file(path, test::text_bytes("plain text"));
  wxTEST_DIALOG(run_command(ID_MENU_DECIPHER), ChooseFile(path),
                ExpectMessage(failed(mark + "error deciphering", path, mark + "its name does not end in _c3"),
                              mark + "Message:", wxICON_ERROR));
}

// What the program says before its window opens (its help, a wrong option)
// is looked up as well, in the words it is put together from.
TEST(WindowCommandLineTranslation, HelpAndUsageErrorsAreLookedUp) {
  // The marking translator is in place only for these calls and is restored before any check.
  Translator previous = set_translator([](std::string_view text) { return mark + std::string(text); });
  const std::string help = window_usage();
  const StartupRequest unknown = parse_command_line({"--bogus"});
  const StartupRequest two_commands = parse_command_line({"--hash", "--check", "f"});
  const StartupRequest no_files = parse_command_line({"--sign"});
  const StartupRequest scripts_and_files = parse_command_line({"--install-file-manager-scripts", "f"});
  set_translator(std::move(previous));
  // Only the help's first line is checked, as a prefix.
  EXPECT_EQ(help.rfind(mark + "Usage: jumping-mites [FILE...]\n", 0), 0u) << help;
  EXPECT_EQ(unknown.error, mark + "unknown option --bogus");
  EXPECT_EQ(two_commands.error, mark + "only one command option is allowed");
  EXPECT_EQ(no_files.error, mark + "a command option needs at least one file");
  EXPECT_EQ(scripts_and_files.error, mark + "--install-file-manager-scripts takes no file and no other option");
}

// The program itself in German and French, as a second process without a
// display: its catalogs are found beside it in the build folder.
TEST(WindowCommandLineTranslation, TheProgramAnswersInTheLanguageAsked) {
  // The language asked, the argument text, the expected exit status and the expected start of the
  // combined output.
  struct Case {
    const char* language;
    const char* arguments;
    int status;
    std::string output_start;
  };
  // Status 0 for help, 2 for a usage error, and 1 when no arguments are given and there is no
  // display to open the window on.
  const Case cases[] = {
      {"de", "--help", 0, "Aufruf: jumping-mites [DATEI...]\n        jumping-mites --encipher"},
      {"fr", "--help", 0, "Usage : jumping-mites [FICHIER...]\n"},
      {"de", "--bogus", 2, "jumping-mites: unbekannte Option --bogus (siehe jumping-mites --help)\n"},
      {"fr", "--sign", 2,
       "jumping-mites: une option de commande demande au moins un fichier (voir jumping-mites --help)\n"},
      {"de", "", 1,
       "jumping-mites: es gibt keine Anzeige, auf der ein Fenster geöffnet werden kann (DISPLAY ist nicht gesetzt).\n"
       "Das Fenster braucht eine grafische Arbeitsumgebung."},
      {"fr", "", 1,
       "jumping-mites: aucun affichage où ouvrir une fenêtre (DISPLAY n’est pas défini).\n"
       "La fenêtre a besoin d’un bureau graphique."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.language) + " " + test.arguments);
    // DISPLAY and WAYLAND_DISPLAY are removed so no window can open, the locale is fixed to
    // C.UTF-8 while LANGUAGE picks the language, the program's path is quoted, and standard error
    // is merged into the captured output.
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LANGUAGE=")
                                    .append(test.language)
                                    .append(" '")
                                    .append(MITES_WINDOW_PATH)
                                    .append("' ")
                                    .append(test.arguments)
                                    .append(" 2>&1");
    const ShellRun run = run_shell(command);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, test.status);
    // Only the start is compared; if the output is shorter, substr gives all of it and the
    // mismatch prints it.
    EXPECT_EQ(run.output.substr(0, test.output_start.size()), test.output_start) << run.output;
  }
}

}  // namespace
}  // namespace mites::gui_test
