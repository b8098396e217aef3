// The selection screen as the caller sees it on a BBS terminal, and the hand-back that
// the keys lead to.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

// Two groups; the caller stands in group 1, area 1.
void TwoGroups(testing::RaInstallation& bbs) {
  bbs.file_groups = {{"General files"}, {"Games"}};
  bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}}, {"Quake", {2, 0, 0, 0}}};
}

TEST(SelectionScreen, PanesStandWhereTheSettingsPutThem) {
  E2eBbs fixture;
  TwoGroups(fixture.bbs);
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();

  for (Side side : {Side::Caller, Side::Sysop}) {
    SCOPED_TRACE(side == Side::Caller ? "caller" : "sysop");
    VirtualTerminal& screen = door.Screen(side);
    ASSERT_TRUE(door.WaitFor(side, "Uploads")) << door.Dump();
    EXPECT_EQ(screen.Find("General files"), std::make_pair(4, 2)) << door.Dump();
    EXPECT_EQ(screen.Find("Games"), std::make_pair(5, 2));
    EXPECT_EQ(screen.Find("Uploads"), std::make_pair(4, 40));
    // The highlighted group in white on red across the pane's width (up to the area
    // pane, which is drawn over the last two columns); the other group in light grey.
    for (int col : {2, 20, 39}) {
      SCOPED_TRACE(col);
      ScreenCell cell = screen.CellAt(4, col);
      EXPECT_EQ(cell.fg, 15);
      EXPECT_EQ(cell.bg, 4);
    }
    EXPECT_EQ(screen.CellAt(5, 2).fg, 7);
    EXPECT_EQ(screen.CellAt(5, 2).bg, 0);
    // The area pane without the focus: dark grey on black.
    EXPECT_EQ(screen.CellAt(4, 40).fg, 8);
    EXPECT_EQ(screen.CellAt(4, 40).bg, 0);
  }

  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

struct HandBackCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string keys;  // from the caller
  std::string command;
};

TEST(SelectionScreen, KeysHandTheChoiceBackInTheSecondMenuRecord) {
  const std::vector<HandBackCase> cases = {
      {"ESC ESC leaves for the current area", {"1"}, "\x1B\x1B", "FILEMENU /FG=1 /F=1"},
      {"Enter, Enter takes the highlighted area", {"1"}, "\r\r", "FILEMENU /FG=1 /F=1"},
      {"cursor sequences", {"1"}, "\x1B[B\r\x1B[B\r", "FILEMENU /FG=2 /F=3"},
      {"keypad digits", {"1"}, "262\r", "FILEMENU /FG=2 /F=3"},
      {"PC extended keys", {"1"}, std::string("\0P\0M\0P\r", 7), "FILEMENU /FG=2 /F=3"},
      {"ESC, a letter, ESC does not leave",
       {"1"},
       "\x1Bx\x1B"
       "2\r\r",
       "FILEMENU /FG=2 /F=2"},
      {"message areas", {"1", "M"}, "\x1B\x1B", "MSGMENU /MG=1 /M=1"},
  };
  for (const HandBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    TwoGroups(fixture.bbs);
    fixture.bbs.message_groups = {{"Chat"}};
    const testing::Bytes before = testing::NodeMenuBytes("MAIN");
    SessionOptions options;
    options.arguments = c.arguments;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, c.arguments.size() > 1 ? "Local chat" : "Uploads"))
        << door.Dump();
    door.SendCaller(c.keys);
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();

    testing::Bytes menu = testing::ReadBytes(fixture.bbs.NodeMenu());
    ASSERT_EQ(menu.size(), 2 * kMenuRecord);
    EXPECT_TRUE(std::equal(menu.begin(), menu.begin() + kMenuRecord, before.begin()))
        << "the first record goes back unchanged";
    EXPECT_EQ(MenuType(menu, 2), 1);
    EXPECT_EQ(MenuCommand(menu, 2), c.command);
  }
}

}  // namespace
}  // namespace vanto::e2e
