// The two panes as the caller receives them: every line whole, after its own cursor
// move and colour change, in the pair the focus asks for.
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

// The first redraw pass of a small catalogue in Both mode, byte for byte; a group
// list shorter than its pane ends in blank lines of the normal pair. The first colour
// change names the whole attribute; the others only what changed.
TEST_F(PanesTest, FirstPassByteForByte) {
  EXPECT_EQ(s.Run({}), LoopEnd::InputExhausted);
  const std::string expected =
      "\x1B[4;1H\x1B[0;1;37;41mAlpha" + std::string(35, ' ') +
      "\x1B[5;1H\x1B[0;37;40mBeta" + std::string(36, ' ') +
      "\x1B[6;1H\x1B[37m" + std::string(40, ' ') +
      "\x1B[4;41H\x1B[1;30mUploads" + std::string(33, ' ') +
      "\x1B[5;41H\x1B[30mGames" + std::string(35, ' ');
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
  CallerColourTrail c{kInactive};  // the first pass ended on the area pane's lines
  EXPECT_EQ(platform.fossil.sent.substr(first_pass), Lines(c, {{1, 4, kInactive, "Alpha"},
                                                               {1, 5, kInactive, "Beta"},
                                                               {1, 6, kInactive, ""},
                                                               {41, 4, kSelected, "Uploads"},
                                                               {41, 5, kNormal, "Games"}}));

  platform.fossil.sent.clear();
  EXPECT_EQ(s.Run({{"", "4"}}), LoopEnd::InputExhausted);
  size_t second_pass = platform.fossil.sent.find(At(1, 4), 1);
  ASSERT_NE(second_pass, std::string::npos);
  EXPECT_EQ(platform.fossil.sent.substr(second_pass), Lines(c, {{1, 4, kSelected, "Alpha"},
                                                                {1, 5, kNormal, "Beta"},
                                                                {1, 6, kNormal, ""},
                                                                {41, 4, kInactive, "Uploads"},
                                                                {41, 5, kInactive, "Games"}}));
}

// A move inside the area pane redraws only the area pane.
TEST_F(PanesTest, AreaMoveLeavesTheGroupPane) {
  s.door.selection.Focus = ListFocus::AreaPane;
  EXPECT_EQ(s.Run({{"", "2"}, {"", "2"}}), LoopEnd::InputExhausted);
  CallerColourTrail c;
  const std::string first = Lines(c, {{1, 4, kInactive, "Alpha"},
                                      {1, 5, kInactive, "Beta"},
                                      {1, 6, kInactive, ""},
                                      {41, 4, kSelected, "Uploads"},
                                      {41, 5, kNormal, "Games"}});
  const std::string second = Lines(c, {{41, 4, kNormal, "Uploads"}, {41, 5, kSelected, "Games"}});
  // The third area scrolls the window by one.
  const std::string third = Lines(c, {{41, 4, kNormal, "Games"}, {41, 5, kSelected, "Misc"}});
  EXPECT_EQ(platform.fossil.sent, first + second + third);
}

// A group without areas: two blank inactive lines, then "<empty>" over the first.
TEST_F(PanesTest, EmptyMarker) {
  s.AddGroup(3, "Gamma");
  s.Select(3);
  ASSERT_EQ(s.door.selection.VisibleCount, 0);
  DrawAreaPane(s.door);
  CallerColourTrail c;
  EXPECT_EQ(platform.fossil.sent, Lines(c, {{41, 4, kInactive, ""}, {41, 5, kInactive, ""}}) +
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
  CallerColourTrail c;
  EXPECT_EQ(platform.fossil.sent,
            Lines(c, {{1, 4, kNormal, "Beta"}, {1, 5, kSelected, forty}, {1, 6, kNormal, ""}}));

  platform.fossil.sent.clear();
  s.door.selection.GroupTop = 200;  // never reads past the list
  s.door.selection.Focus = ListFocus::AreaPane;
  s.door.selection.AreaTop = 500;
  DrawGroupPane(s.door);
  DrawAreaPane(s.door);
  EXPECT_EQ(platform.fossil.sent, Lines(c, {{1, 4, kInactive, ""},
                                            {1, 5, kInactive, ""},
                                            {1, 6, kInactive, ""},
                                            {41, 4, kNormal, ""},
                                            {41, 5, kNormal, ""}}));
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

// The colour slots of VANTO.COL reach the panes; a background of 8..15 blinks on both
// sides, and a step down from bright resets.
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
            At(41, 4) + "\x1B[0;5;32;44m" + Field("Uploads", 40));
}

}  // namespace
}  // namespace vanto::testing
