// Type to find end to end, the caller on a socket: names typed one key at a time on the
// largest catalogue a door shows and on the examples' installation, the text in the
// statistics line's place on both screens, the bell for a text that finds nothing, and
// the hand-back of what was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bench/bench_bbs.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/example_door.h"

namespace vanto::e2e {
namespace {

SessionOptions FindOn() {
  SessionOptions options;
  options.environment["VANTO_FIND"] = "1";
  return options;
}

// Types the keys one at a time, each after the caller has seen the search text grow.
bool TypeSearch(DoorSession& door, const std::string& keys, const std::string& shown_before = "") {
  std::string shown = shown_before;
  for (char key : keys) {
    door.SendCaller(std::string(1, key));
    shown += key;
    if (!door.WaitFor(Side::Caller, "Find: " + shown)) return false;
  }
  return true;
}

// The name stands on the screen in the highlight's colours, white on red.
bool Highlighted(VirtualTerminal& screen, const std::string& name) {
  const auto [row, col] = screen.Find(name);
  if (row == 0) return false;
  const ScreenCell cell = screen.CellAt(row, col);
  return cell.fg == 15 && cell.bg == 4;
}

// The bench's catalogue, 255 groups and 2048 areas, with a few names a caller can type:
// digits are keypad keys, so its own names differ only where nobody can type. No q, v
// or z stands in its own names.
struct LargestBbs : E2eBbs {
  static constexpr uint16_t kZmodemGroup = 200;
  static constexpr uint16_t kHiddenGroup = 250;   // the caller may not enter it
  static constexpr uint16_t kQuarterlyArea = 1474;  // one of group 200's areas
  static constexpr uint16_t kVintageArea = 2000;    // in the hidden group alone

  LargestBbs() {
    bench::WriteLargestBbs(bbs);
    bbs.file_groups[kZmodemGroup - 1].name = "Zmodem and Kermit tools";
    bbs.file_groups[kHiddenGroup - 1].name = "Vintage hardware";
    bbs.file_groups[kHiddenGroup - 1].security = 32000;
    bbs.file_areas[kQuarterlyArea - 1].name = "Quarterly sysop reports";
    bbs.file_areas[kVintageArea - 1].name = "Vintage hardware manuals";
    bbs.file_areas[kVintageArea - 1].groups = {kHiddenGroup, 0, 0, 0};
  }
};

TEST(TypeToFind, AUniqueNameAmongTheLargestCatalogueOneKeyACharacter) {
  LargestBbs fixture;
  DoorSession door(fixture.bbs, FindOn());
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Group 128 - ")) << door.Dump();
  // An area's name in the group pane, and the hidden group, find nothing: the bell.
  door.SendCaller("q");
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Bells() == 1; })) << door.Dump();
  door.SendCaller("v");
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Bells() == 2; })) << door.Dump();
  EXPECT_FALSE(door.Caller().Contains("Find:"));

  ASSERT_TRUE(TypeSearch(door, "zmodem and kermit tools")) << door.Dump();
  EXPECT_TRUE(Highlighted(door.Caller(), "Zmodem and Kermit tools")) << door.Dump();
  // Enter takes the area pane and ends the search; the hidden group's only area is
  // never found, group 200's unique one is.
  door.SendCaller("\r");
  ASSERT_TRUE(door.WaitUntil([&] { return !door.Caller().Contains("Find:"); })) << door.Dump();
  door.SendCaller("v");
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Bells() == 3; })) << door.Dump();
  ASSERT_TRUE(TypeSearch(door, "quarterly sysop reports")) << door.Dump();
  EXPECT_TRUE(Highlighted(door.Caller(), "Quarterly sysop reports")) << door.Dump();
  EXPECT_TRUE(door.Sysop().Contains("Find: quarterly sysop reports")) << door.Dump();
  door.SendCaller("\r");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=200 /F=1474");
  EXPECT_EQ(door.Caller().Bells(), 3);
}

// The examples' installation with the first group's areas named as on a real board;
// the caller stands on the third, Editors.
struct Examples : E2eBbs {
  Examples() {
    InstallExamples(bbs);
    const char* const names[] = {"Archivers", "Disk tools", "Editors", "Viewers",
                                 "Shells", "Anti-virus", "Backup", "Memory managers"};
    for (size_t a = 0; a < 8; ++a) bbs.file_areas[a].name = names[a];
    bbs.Write();
    // Writing the board wrote its own VANTO.CFG and VANTO.COL: the examples' again.
    for (const char* file : {"VANTO.CFG", "VANTO.COL"})
      std::filesystem::copy_file(std::filesystem::path(VANTO_SOURCE_DIR "/examples") / file,
                                 bbs.HomeDir() / file,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  SessionOptions Options(bool find) const {
    SessionOptions options = find ? FindOn() : SessionOptions{};
    options.write_installation = false;
    return options;
  }
};

TEST(TypeToFind, ArchInTheExamplesLandsOnArchivers) {
  Examples fixture;
  DoorSession door(fixture.bbs, fixture.Options(true));
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Editors")) << door.Dump();
  door.SendCaller("\r");
  // The statistics line of Editors, the area pane's.
  ASSERT_TRUE(door.WaitFor(Side::Caller, "   9 files")) << door.Dump();
  ASSERT_TRUE(TypeSearch(door, "arch")) << door.Dump();
  for (Side side : {Side::Caller, Side::Sysop}) {
    SCOPED_TRACE(side == Side::Caller ? "caller" : "sysop");
    ASSERT_TRUE(door.WaitFor(side, "Find: arch")) << door.Dump();
    EXPECT_EQ(door.Screen(side).Find("Find: arch"), std::make_pair(19, 42));
    EXPECT_TRUE(Highlighted(door.Screen(side), "Archivers")) << door.Dump();
  }
  // After the pause the statistics line is back, Archivers' own.
  ASSERT_TRUE(door.WaitFor(Side::Caller, "   3 files", milliseconds{4000})) << door.Dump();
  EXPECT_FALSE(door.Caller().Contains("Find:"));
  door.SendCaller("\r");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=1");
  EXPECT_EQ(door.Caller().Bells(), 0);
}

TEST(TypeToFind, UnknownTextRingsTheBellAndLeavesTheHighlight) {
  Examples fixture;
  DoorSession door(fixture.bbs, fixture.Options(true));
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Editors")) << door.Dump();
  door.SendCaller("\r");
  ASSERT_TRUE(door.WaitFor(Side::Caller, "   9 files")) << door.Dump();
  ASSERT_TRUE(TypeSearch(door, "ed")) << door.Dump();
  door.SendCaller("q");
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Bells() == 1; })) << door.Dump();
  door.SendCaller("z");
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Bells() == 2; })) << door.Dump();
  EXPECT_TRUE(door.Caller().Contains("Find: ed "));
  EXPECT_TRUE(Highlighted(door.Caller(), "Editors"));
  // The sysop's console does not ring for the caller's typing.
  EXPECT_EQ(door.Sysop().Bells(), 0);
  door.SendCaller("\r");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=3");
}

TEST(TypeToFind, OffLettersDoNothing) {
  Examples fixture;
  DoorSession door(fixture.bbs, fixture.Options(false));
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Editors")) << door.Dump();
  door.SendCaller("\r");
  ASSERT_TRUE(door.WaitFor(Side::Caller, "   9 files")) << door.Dump();
  const size_t before = door.RawBytesReceived().size();
  door.SendCaller("arch\b");
  door.Pump(milliseconds{300});
  EXPECT_EQ(door.RawBytesReceived().size(), before);
  door.SendCaller("\r");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=3");
}

}  // namespace
}  // namespace vanto::e2e
