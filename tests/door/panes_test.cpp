// The two panes as the caller receives them: every line whole, after its own cursor
// move and colour change, in the pair the focus asks for.
#include <gtest/gtest.h>

#include <string>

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

// The first redraw pass of a small catalogue in Both mode, byte for byte; a group
// list shorter than its pane ends in blank lines of the normal pair.
TEST_F(PanesTest, FirstPassByteForByte) {
  EXPECT_EQ(s.Run({}), LoopEnd::InputExhausted);
  const std::string expected =
      "\x1B[4;1H\x1B[0;1;37;41mAlpha" + std::string(35, ' ') +
      "\x1B[5;1H\x1B[0;2;37;40mBeta" + std::string(36, ' ') +
      "\x1B[6;1H\x1B[0;2;37;40m" + std::string(40, ' ') +
      "\x1B[4;41H\x1B[0;1;30;40mUploads" + std::string(33, ' ') +
      "\x1B[5;41H\x1B[0;1;30;40mGames" + std::string(35, ' ');
  EXPECT_EQ(platform.fossil.sent, expected);
  // The local console one step ahead: the same picture.
  EXPECT_EQ(platform.Row(4).substr(0, 40), Field("Alpha", 40));
  EXPECT_EQ(platform.screen.cells[3][0].attribute, 0x4F);
  EXPECT_EQ(platform.screen.cells[4][0].attribute, 0x07);
  EXPECT_EQ(platform.Row(5).substr(40, 40 - 2), Field("Games", 38));
  EXPECT_EQ(platform.screen.cells[4][40].attribute, 0x08);
}

// The focus moving right redraws the group pane in its inactive pair and highlights
// the area; moving back highlights the group again.
TEST_F(PanesTest, FocusChangeRedrawsBothPanes) {
  EXPECT_EQ(s.Run({{"", "6"}}), LoopEnd::InputExhausted);
  size_t first_pass = platform.fossil.sent.find(At(1, 4), 1);
  ASSERT_NE(first_pass, std::string::npos);
  EXPECT_EQ(platform.fossil.sent.substr(first_pass),
            At(1, 4) + kInactivePair + Field("Alpha", 40) +
            At(1, 5) + kInactivePair + Field("Beta", 40) +
            At(1, 6) + kInactivePair + Field("", 40) +
            At(41, 4) + kSelectedPair + Field("Uploads", 40) +
            At(41, 5) + kNormalPair + Field("Games", 40));

  platform.fossil.sent.clear();
  EXPECT_EQ(s.Run({{"", "4"}}), LoopEnd::InputExhausted);
  size_t second_pass = platform.fossil.sent.find(At(1, 4), 1);
  ASSERT_NE(second_pass, std::string::npos);
  EXPECT_EQ(platform.fossil.sent.substr(second_pass),
            At(1, 4) + kSelectedPair + Field("Alpha", 40) +
            At(1, 5) + kNormalPair + Field("Beta", 40) +
            At(1, 6) + kNormalPair + Field("", 40) +
            At(41, 4) + kInactivePair + Field("Uploads", 40) +
            At(41, 5) + kInactivePair + Field("Games", 40));
}

// A move inside the area pane redraws only the area pane.
TEST_F(PanesTest, AreaMoveLeavesTheGroupPane) {
  s.door.selection.Focus = ListFocus::AreaPane;
  EXPECT_EQ(s.Run({{"", "2"}, {"", "2"}}), LoopEnd::InputExhausted);
  const std::string first = At(1, 4) + kInactivePair + Field("Alpha", 40) +
                            At(1, 5) + kInactivePair + Field("Beta", 40) +
                            At(1, 6) + kInactivePair + Field("", 40) +
                            At(41, 4) + kSelectedPair + Field("Uploads", 40) +
                            At(41, 5) + kNormalPair + Field("Games", 40);
  const std::string second = At(41, 4) + kNormalPair + Field("Uploads", 40) +
                             At(41, 5) + kSelectedPair + Field("Games", 40);
  // The third area scrolls the window by one.
  const std::string third = At(41, 4) + kNormalPair + Field("Games", 40) +
                            At(41, 5) + kSelectedPair + Field("Misc", 40);
  EXPECT_EQ(platform.fossil.sent, first + second + third);
}

// A group without areas: two blank inactive lines, then "<empty>" over the first.
TEST_F(PanesTest, EmptyMarker) {
  s.AddGroup(3, "Gamma");
  s.Select(3);
  ASSERT_EQ(s.door.selection.VisibleCount, 0);
  DrawAreaPane(s.door);
  EXPECT_EQ(platform.fossil.sent,
            At(41, 4) + kInactivePair + Field("", 40) +
            At(41, 5) + kInactivePair + Field("", 40) +
            At(41, 4) + "<empty>" + std::string(33, ' '));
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
  EXPECT_EQ(platform.fossil.sent,
            At(1, 4) + kNormalPair + Field("Beta", 40) +
            At(1, 5) + kSelectedPair + forty +
            At(1, 6) + kNormalPair + Field("", 40));

  platform.fossil.sent.clear();
  s.door.selection.GroupTop = 200;  // never reads past the list
  s.door.selection.Focus = ListFocus::AreaPane;
  s.door.selection.AreaTop = 500;
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(platform.fossil.sent,
            At(1, 4) + kInactivePair + Field("", 40) +
            At(1, 5) + kInactivePair + Field("", 40) +
            At(1, 6) + kInactivePair + Field("", 40) +
            At(41, 4) + kNormalPair + Field("", 40) +
            At(41, 5) + kNormalPair + Field("", 40));
}

// Panes of 0 rows draw no lines, the "<empty>" marker included.
TEST_F(PanesTest, ZeroRowPanes) {
  s.door.settings.GroupPaneRows = 0;
  s.door.settings.AreaPaneRows = 0;
  s.AddGroup(3, "Gamma");
  s.Select(3);
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(platform.fossil.sent, "");
}

// The colour slots of VANTO.COL reach the panes.
TEST_F(PanesTest, ConfiguredColours) {
  s.door.colours.GroupSelectedFg = 14;
  s.door.colours.GroupSelectedBg = 1;
  s.door.colours.GroupNormalFg = 3;
  s.door.colours.GroupNormalBg = 0;
  s.door.colours.AreaInactiveFg = 2;
  s.door.colours.AreaInactiveBg = 9;
  s.door.settings.GroupPaneRows = 1;
  s.door.settings.AreaPaneRows = 1;
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(platform.fossil.sent,
            At(1, 4) + "\x1B[0;1;33;44m" + Field("Alpha", 40) +
            At(41, 4) + "\x1B[5;2;32;44m" + Field("Uploads", 40));
}

}  // namespace
}  // namespace vanto::testing
