// The application's start-up and the main frame: menus, status bar, About,
// Quit and their accelerators.
#include <cstring>
#include <vector>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/ids.h"
#include "app/toolkit_bridge.h"
#include "common/news.h"
#include "common/settings.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

// Caption the About box must carry, shared by the menu-command test and the F1 test.
const std::string about_caption = "about program:";

// Built from the toolkit's run-time version string and settings::version, so the expectation
// follows the library and version the tests are built with. The "-Linux-Unicode build" part is
// fixed text.
std::string expected_about_text() {
  return to_utf8(wxGetLibraryVersionInfo().GetVersionString()) + "-Linux-Unicode build\n" + "Jumping Mites " +
         settings::version +
         "\nEnciphers a file into a copy beside it (its name followed by \"_c3\"), deciphers such a copy back "
         "with the same key, and writes the 65-byte \"hashing mites\" hash of a file into a \".sig\" file.\n"
         "Its cipher and its hash are its own design.";
}

// Runs on the frame that the application's own start-up made, not on a FrameTest frame. The top
// window must be a stone_bridgeFrame that is shown and has no parent.
TEST(Startup, OnInitShowsTheMainFrameAsTheTopWindow) {
  auto* frame = dynamic_cast<stone_bridgeFrame*>(wxTheApp->GetTopWindow());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetParent(), nullptr);
}

// No key, not even the build's initial key, until the user gives one.
TEST(Startup, KeyBufferHoldsOnlyZerosUntilAKeyIsGiven) {
  // startup_keybuf is the copy taken during static initialisation, so writes to keybuf by earlier
  // tests cannot change this result.
  const auto& buffer = startup_keybuf();
  for (std::size_t i = 0; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\0') << "byte " << i;
  EXPECT_NE(std::string(buffer.data()), settings::initial_key);
}

// The identifiers must follow one another in exactly this order, each one greater by one than the
// one before. For example, ID_MENU_HASH must equal ID_MENU_QUIT + 1, and ID_MENU_CHECK comes last
// here although the menu shows it second.
TEST(Startup, WindowIdentifiersAreDrawnInOrder) {
  const std::vector<wxWindowID> ids = {ID_MENU_QUIT,   ID_MENU_HASH,  ID_MENU_ENCIPHER, ID_MENU_DECIPHER,
                                       ID_MENU_ABOUT,  ID_STATUSBAR1, ID_STATICTEXT1,   ID_TEXTCTRL1,
                                       ID_BUTTON1,     ID_BUTTON2,    ID_STATICTEXT2,   ID_TEXTCTRL2,
                                       ID_MENU_CHECK};
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << "identifier " << i;
}

TEST_F(FrameTest, WindowHasItsTitleTheNameIdAndTheDefaultFrameStyle) {
  EXPECT_EQ(frame_->GetTitle(), "Jumping Mites");
  EXPECT_EQ(frame_->GetName(), "id");
  // Only the low 32 bits of the style are compared, so bits above them in a 64-bit long do not
  // count.
  EXPECT_EQ(frame_->GetWindowStyleFlag() & 0xFFFFFFFFL, static_cast<long>(wxDEFAULT_FRAME_STYLE));
}

// One expected menu item: its menu's index on the bar, that menu's title, the address of its
// identifier, its label with the accelerator after a tab, and its help text.
struct MenuItemRow {
  std::size_t menu;
  const char* menu_title;
  const wxWindowID* id;
  const char* label;
  const char* help;
};

TEST_F(FrameTest, MenuBarHasTheMenusItemsLabelsAndHelpTextsInOrder) {
  const std::vector<MenuItemRow> rows = {
      {0, "&File", &ID_MENU_QUIT, "Quit\tAlt-F4", "Quit the application"},
      {1, "Mites_symm_algorithm", &ID_MENU_HASH, "hashing mites", ""},
      {1, "Mites_symm_algorithm", &ID_MENU_CHECK, "check hash", ""},
      {1, "Mites_symm_algorithm", &ID_MENU_ENCIPHER, "encipher", ""},
      {1, "Mites_symm_algorithm", &ID_MENU_DECIPHER, "decipher", ""},
      {2, "Help", &ID_MENU_ABOUT, "About\tF1", "Show info about this application"},
  };
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 3u);
  // Counts the rows matched so far in each menu. The count is the position of the next item to
  // check and, after the loop, the number of items that menu must hold, so the rows of one menu
  // must follow the menu's own order.
  std::vector<std::size_t> position_in_menu(3, 0);
  for (const MenuItemRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(to_utf8(bar->GetMenuLabel(row.menu)), row.menu_title);
    wxMenu* menu = bar->GetMenu(row.menu);
    // Stops before FindItemByPosition is asked for a position past the menu's end.
    ASSERT_LT(position_in_menu[row.menu], menu->GetMenuItemCount());
    const wxMenuItem* item = menu->FindItemByPosition(position_in_menu[row.menu]++);
    EXPECT_EQ(item->GetId(), *row.id);
    EXPECT_EQ(to_utf8(item->GetItemLabel()), row.label);
    EXPECT_EQ(to_utf8(item->GetHelp()), row.help);
    EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    EXPECT_FALSE(item->IsSubMenu());
  }
  // No menu may hold items beyond the listed ones: 1 in File, 4 in the algorithm menu and 1 in
  // Help.
  for (std::size_t menu = 0; menu < 3; ++menu) EXPECT_EQ(bar->GetMenu(menu)->GetMenuItemCount(), position_in_menu[menu]);
  EXPECT_EQ(frame_->algorithm_menu(), bar->GetMenu(1));
}

TEST_F(FrameTest, QuitAndAboutCarryTheirAccelerators) {
  wxMenuBar* bar = frame_->GetMenuBar();
  // GetAccel allocates the entry it returns, so unique_ptr deletes it. Null means no accelerator
  // could be read from the label's text after the tab.
  const std::unique_ptr<wxAcceleratorEntry> quit(bar->FindItem(ID_MENU_QUIT)->GetAccel());
  ASSERT_TRUE(quit);
  EXPECT_EQ(quit->GetFlags(), wxACCEL_ALT);
  EXPECT_EQ(quit->GetKeyCode(), WXK_F4);
  const std::unique_ptr<wxAcceleratorEntry> about(bar->FindItem(ID_MENU_ABOUT)->GetAccel());
  ASSERT_TRUE(about);
  EXPECT_EQ(about->GetFlags(), wxACCEL_NORMAL);
  EXPECT_EQ(about->GetKeyCode(), WXK_F1);
}

TEST_F(FrameTest, StatusBarHasOneFieldThatShowsTheHighlightedItemsHelp) {
  wxStatusBar* bar = frame_->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetId(), ID_STATUSBAR1);
  EXPECT_EQ(bar->GetName(), "ID_STATUSBAR1");
  EXPECT_FALSE(bar->HasFlag(wxSTB_SIZEGRIP));
  ASSERT_EQ(bar->GetFieldsCount(), 1);
  // A width of -1 makes the one field take all of the bar's free width.
  EXPECT_EQ(bar->GetStatusWidth(0), -1);
  EXPECT_EQ(bar->GetStatusStyle(0), wxSB_NORMAL);

  // Sends the event a menu sends when an item is highlighted, then reads field 0. Items with empty
  // help must clear the field, so checking HASH right after QUIT proves that the earlier text is
  // replaced.
  const auto highlight = [&](wxWindowID id) {
    wxMenuEvent event(wxEVT_MENU_HIGHLIGHT, id);
    event.SetEventObject(frame_.get());
    frame_->ProcessWindowEvent(event);
    return to_utf8(bar->GetStatusText(0));
  };
  EXPECT_EQ(highlight(ID_MENU_QUIT), "Quit the application");
  EXPECT_EQ(highlight(ID_MENU_HASH), "");
  EXPECT_EQ(highlight(ID_MENU_CHECK), "");
  EXPECT_EQ(highlight(ID_MENU_ABOUT), "Show info about this application");
  EXPECT_EQ(highlight(ID_MENU_ENCIPHER), "");
}

TEST_F(FrameTest, AboutShowsTheBuildInfoThenTheAboutTextOnANewLine) {
  // Runs the command with exactly this box expected; the hook answers OK, so the test never waits.
  wxTEST_DIALOG(run_command(ID_MENU_ABOUT), ExpectMessage(expected_about_text(), about_caption, wxICON_INFORMATION));
}

// The core's messages come through its hook; their caption says how grave they are.
TEST(CoreMessages, TheCaptionChoosesTheIcon) {
  // The warning icon goes with "News:", the error icon with both alarm captions, and the
  // information icon with the rest.
  struct Case {
    const char* caption;
    long icon;
  };
  for (const Case& test : {Case{"News:", wxICON_WARNING}, Case{"RED ALERT:", wxICON_ERROR},
                           Case{"Grave Problem:", wxICON_ERROR}, Case{"Message:", wxICON_INFORMATION},
                           Case{"about program:", wxICON_INFORMATION}}) {
    SCOPED_TRACE(test.caption);
    wxTEST_DIALOG(showmessage("a word from the core", test.caption),
                  ExpectMessage("a word from the core", test.caption, test.icon));
  }
  wxTEST_DIALOG(shownews("news of the core"), ExpectMessage("news of the core", "News:", wxICON_WARNING));
}

TEST_F(FrameTest, QuitClosesTheFrame) {
  run_command(ID_MENU_QUIT);
  // frame_ is a weak reference, so it turns null once the frame is really destroyed; the pumping
  // lets that happen.
  EXPECT_TRUE(pump_until([&] { return !frame_; }));
}

// Real key presses: the accelerators work from the keyboard, not only the
// menu entries.
class KeyboardTest : public FrameTest {
 protected:
  // Raises and focuses the frame, then moves the pointer 40 by 60 pixels inside it, so simulated
  // keys reach this frame. The pauses let the window system apply each step first.
  void SetUp() override {
    FrameTest::SetUp();
    frame_->Raise();
    frame_->SetFocus();
    pump_events(std::chrono::milliseconds(200));
    simulator_.MouseMove(frame_->GetScreenRect().GetPosition() + wxPoint(40, 60));
    pump_events(std::chrono::milliseconds(100));
  }

  wxUIActionSimulator simulator_;
};

TEST_F(KeyboardTest, F1OpensAbout) {
  ExpectMessage about(expected_about_text(), about_caption, wxICON_INFORMATION);
  // The key press and the wait both run inside wxTEST_DIALOG, because the box opens from the event
  // loop only once the key has been delivered. shown_ is shared between copies, so this object
  // sees the flag set by whichever copy the hook answers with.
  const auto press_f1 = [&] {
    simulator_.Char(WXK_F1);
    EXPECT_TRUE(pump_until([&] { return about.was_shown(); }, std::chrono::seconds(5)));
  };
  wxTEST_DIALOG(press_f1(), about);
}

TEST_F(KeyboardTest, AltF4ClosesTheFrame) {
  // Alt+F4 is Quit's accelerator; frame_ turning null shows that the frame closed.
  simulator_.Char(WXK_F4, wxMOD_ALT);
  EXPECT_TRUE(pump_until([&] { return !frame_; }, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace mites::gui_test
