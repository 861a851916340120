// The window's layout leaves every control room for what it shows: each shown
// control is at least as large as its best size and lies inside its window,
// and each window lies on the screen. scripts/test.sh runs these tests once
// more at twice the scale (GDK_SCALE=2).
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/listctrl.h>

#include "app/key_dialog.h"
#include "app/results_list.h"
#include "app/toolkit_bridge.h"
#include "gui_test_support.h"

namespace mites::gui_test {
namespace {

std::string described(const wxWindow* window) {
  std::string text = window->GetClassInfo()->GetClassName() == nullptr
                         ? std::string("window")
                         : to_utf8(window->GetClassInfo()->GetClassName());
  text += " \"" + to_utf8(window->GetName()) + "\"";
  if (const wxString label = window->GetLabel(); !label.empty()) text += " (" + to_utf8(label) + ")";
  return text;
}

std::string shown(const wxRect& rect) {
  return std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
         std::to_string(rect.y);
}

// A control that scrolls what does not fit has no size it must reach, and
// its parts are its own business.
bool scrolls(const wxWindow* window) { return dynamic_cast<const wxListCtrl*>(window) != nullptr; }

void expect_room_for_children(const wxWindow* window, const wxRect& top) {
  for (const wxWindow* child : window->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    const wxRect rect = child->GetScreenRect();
    EXPECT_TRUE(top.Contains(rect)) << described(child) << " at " << shown(rect) << " reaches out of its window at "
                                    << shown(top);
    if (!scrolls(child)) {
      const wxSize best = child->GetBestSize();
      EXPECT_TRUE(rect.width >= best.x && rect.height >= best.y)
          << described(child) << " is shown " << rect.width << "x" << rect.height << ", needs " << best.x << "x"
          << best.y;
    }
    if (!scrolls(child)) expect_room_for_children(child, top);
  }
}

// Shows window, lets the toolkit lay it out and checks it.
void expect_nothing_cut_off(wxTopLevelWindow* window) {
  SCOPED_TRACE(described(window));
  window->Show();
  window->Raise();
  pump_events(std::chrono::milliseconds(300));
  const wxRect top = window->GetScreenRect();
  const wxRect screen = wxDisplay(window).GetGeometry();
  EXPECT_TRUE(screen.Contains(top)) << "the window at " << shown(top) << " leaves the screen " << shown(screen);
  expect_room_for_children(window, top);
}

class ScaledLayout : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // In the scaled run the toolkit must really draw at twice the scale.
    if (const char* scale = std::getenv("GDK_SCALE"); scale != nullptr && std::string(scale) == "2") {
      EXPECT_EQ(frame_->GetContentScaleFactor(), 2.0);
    }
  }
};

TEST_F(ScaledLayout, TheMainWindowShowsAllItsControls) { expect_nothing_cut_off(frame_.get()); }

TEST_F(ScaledLayout, BothFormsOfTheKeyDialogShowAllTheirControls) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "enciphering" : "deciphering");
    CiDet dialog(frame_.get(), wxID_ANY, confirm);
    dialog.SetTitle(key_dialog_title({"/a/folder/with a long file name.txt"}));
    expect_nothing_cut_off(&dialog);
    dialog.Hide();
  }
}

TEST_F(ScaledLayout, TheResultsListShowsAllItsControls) {
  ResultsDialog dialog(frame_.get(),
                       {{"/home/someone/letters/first letter.txt", ResultRow::Kind::done, "enciphered",
                         "/home/someone/letters/first letter.txt_c3", ""},
                        {"/home/someone/letters/second_c3", ResultRow::Kind::failed, "error deciphering", "",
                         "wrong key, or not an enciphered file"},
                        {"/home/someone/letters/third", ResultRow::Kind::skipped, "skipped", "",
                         "/home/someone/letters/third_c3 was kept"}});
  expect_nothing_cut_off(&dialog);
  // Every entry is read whole: its column is wider than its text.
  auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("results_list", &dialog));
  ASSERT_NE(list, nullptr);
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    for (long item = 0; item < list->GetItemCount(); ++item) {
      const wxString text = list->GetItemText(item, column);
      EXPECT_GT(list->GetColumnWidth(column), list->GetTextExtent(text).x) << to_utf8(text);
    }
  }
  dialog.Hide();
}

}  // namespace
}  // namespace mites::gui_test
