// The two panes as the caller's frame holds them, alike with the local console: every
// line whole, in the pair the focus asks for.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "door/panes.h"
#include "door/selection_fixture.h"

namespace vanto::testing {
namespace {

class PanesTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  SelectionDoor s{platform};

  void SetUp() override {
    s.AddGroup(1, "Alpha");
    s.AddGroup(2, "Beta");
    s.AddArea(1, "Uploads", 1);
    s.AddArea(2, "Games", 1);
    s.AddArea(3, "Misc", 1);
    s.AddArea(4, "Other", 2);
    s.Select(1);
  }
};

constexpr int kSelected = kSelectedAttribute;
constexpr int kNormal = kNormalAttribute;
constexpr int kInactive = kInactiveAttribute;

// The first redraw pass of a small catalogue in Both mode; a group list shorter than its
// pane ends in blank lines of the normal pair.
TEST_F(PanesTest, FirstPass) {
  EXPECT_EQ(s.Run({}), LoopEnd::InputExhausted);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{1, 4, kSelected, "Alpha"},
                                          {1, 5, kNormal, "Beta"},
                                          {1, 6, kNormal, ""},
                                          {41, 4, kInactive, "Uploads"},
                                          {41, 5, kInactive, "Games"}}),
            "");
  EXPECT_TRUE(s.ScreensAgree());
}

// The focus moving right redraws the group pane in its inactive pair and highlights
// the area; moving back highlights the group again.
TEST_F(PanesTest, FocusChangeRedrawsBothPanes) {
  EXPECT_EQ(s.Run({{"", "6"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{1, 4, kInactive, "Alpha"},
                                          {1, 5, kInactive, "Beta"},
                                          {1, 6, kInactive, ""},
                                          {41, 4, kSelected, "Uploads"},
                                          {41, 5, kNormal, "Games"}}),
            "");
  EXPECT_EQ(s.Run({{"", "4"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{1, 4, kSelected, "Alpha"},
                                          {1, 5, kNormal, "Beta"},
                                          {1, 6, kNormal, ""},
                                          {41, 4, kInactive, "Uploads"},
                                          {41, 5, kInactive, "Games"}}),
            "");
  EXPECT_TRUE(s.ScreensAgree());
}

// A move inside the area pane redraws only the area pane; the caller is sent only the
// cells that changed.
TEST_F(PanesTest, AreaMoveLeavesTheGroupPane) {
  s.door.selection.Focus = ListFocus::AreaPane;
  EXPECT_EQ(s.Run({{"", "2"}, {"", "2"}}), LoopEnd::InputExhausted);
  s.door.selection.SelectedArea = 2;
  s.door.selection.AreaTop = 1;
  EXPECT_EQ(s.Run({}), LoopEnd::InputExhausted);
  const std::string before = platform.fossil.sent;
  // The third area scrolls the window by one; the group pane the next run draws first
  // is what the caller has already.
  EXPECT_EQ(s.Run({{"", "2"}}), LoopEnd::InputExhausted);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{41, 4, kNormal, "Games"}, {41, 5, kSelected, "Misc"}}), "");
  // Each of the three runs draws the group pane at its start, and no key again.
  int group_draws = 0;
  for (size_t p = platform.video_calls.find("G1,4;"); p != std::string::npos;
       p = platform.video_calls.find("G1,4;", p + 1))
    ++group_draws;
  EXPECT_EQ(group_draws, 3);
  // "Uploads" to "Games" on the normal line and "Games" to "Misc" on the highlighted one.
  EXPECT_EQ(platform.fossil.sent.substr(before.size()),
            At(41, 4) + "\x1B[0;37;40mGames  " + At(41, 5) + "\x1B[1;41mMisc ");
}

// A group without areas: two blank inactive lines, then "<empty>" over the first.
TEST_F(PanesTest, EmptyMarker) {
  s.AddGroup(3, "Gamma");
  s.Select(3);
  ASSERT_EQ(s.door.selection.VisibleCount, 0);
  DrawAreaPane(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{41, 4, kInactive, "<empty>"}, {41, 5, kInactive, ""}}), "");
  EXPECT_EQ(platform.Row(4).substr(40, 40), Field("<empty>", 40));
}

// A window scrolled down, a name of exactly 40 characters, and a top past the list.
TEST_F(PanesTest, WindowAndFieldWidth) {
  const std::string forty(40, 'N');
  s.AddGroup(3, forty);
  s.door.selection.GroupCount = 3;
  s.door.selection.SelectedGroup = 3;
  s.door.selection.GroupTop = 2;
  DrawGroupPane(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(),
                        {{1, 4, kNormal, "Beta"}, {1, 5, kSelected, forty}, {1, 6, kNormal, ""}}),
            "");

  s.door.selection.GroupTop = 200;  // never reads past the list
  s.door.selection.Focus = ListFocus::AreaPane;
  s.door.selection.AreaTop = 500;
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{1, 4, kInactive, ""},
                                          {1, 5, kInactive, ""},
                                          {1, 6, kInactive, ""},
                                          {41, 4, kNormal, ""},
                                          {41, 5, kNormal, ""}}),
            "");
  EXPECT_TRUE(s.ScreensAgree());
}

// Panes of 0 rows draw no lines, the "<empty>" marker included.
TEST_F(PanesTest, ZeroRowPanes) {
  s.door.settings.GroupPaneRows = 0;
  s.door.settings.AreaPaneRows = 0;
  s.AddGroup(3, "Gamma");
  s.Select(3);
  const ScreenModel blank = s.CallerFrame();
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(s.CallerFrame().cells, blank.cells);
}

// The colour slots of VANTO.COL reach the panes; a background of 8..15 blinks on both
// sides.
TEST_F(PanesTest, ConfiguredColours) {
  s.door.colours.groups.selected.fg = 14;
  s.door.colours.groups.selected.bg = 1;
  s.door.colours.groups.normal.fg = 3;
  s.door.colours.groups.normal.bg = 0;
  s.door.colours.areas.inactive.fg = 2;
  s.door.colours.areas.inactive.bg = 9;
  s.door.settings.GroupPaneRows = 1;
  s.door.settings.AreaPaneRows = 1;
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(LinesDiffer(s.CallerFrame(), {{1, 4, 0x1E, "Alpha"}, {41, 4, 0x92, "Uploads"}}), "");
  EXPECT_TRUE(s.ScreensAgree());
}

}  // namespace
}  // namespace vanto::testing
