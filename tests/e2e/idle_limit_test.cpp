// VANTO_IDLE_LIMIT end to end: a caller who types nothing hears one BEL and is handed
// back to where they were, as ESC ESC does; a key restarts the count; without the
// setting the door waits as long as the carrier stays.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

using std::chrono::duration_cast;

constexpr char kBell = '\x07';

// A caller whose current area is 3 of group 2, so the hand-back shows it came from the
// caller's state and not from the highlight.
struct IdleBbs : E2eBbs {
  IdleBbs() {
    bbs.file_groups = {{"One"}, {"Two"}};
    bbs.file_areas = {{"First", {1, 0, 0, 0}}, {"Second", {2, 0, 0, 0}}, {"Third", {2, 0, 0, 0}}};
    bbs.caller.FileGroup = 2;
    bbs.caller.FileArea = 3;
  }
};

long long MsBetween(Clock::time_point from, Clock::time_point to) {
  return duration_cast<milliseconds>(to - from).count();
}

size_t Bells(const DoorSession& door) {
  size_t bells = 0;
  for (char c : door.CallerData()) bells += c == kBell;
  return bells;
}

// A door with a limit of 2 s, its first screen shown.
struct IdleDoor {
  IdleBbs fixture;
  DoorSession door{fixture.bbs, Limited()};

  static SessionOptions Limited() {
    SessionOptions options;
    options.environment["VANTO_IDLE_LIMIT"] = "2";
    return options;
  }
  bool Shown() { return door.WaitFor(Side::Caller, "Third"); }
  bool WaitForBells(size_t count) {
    return door.WaitUntil([&] { return Bells(door) >= count; }, milliseconds{3000});
  }
};

TEST(IdleLimit, ACallerWhoTypesNothingIsHandedBackAfterOneBell) {
  IdleDoor idle;
  DoorSession& door = idle.door;
  ASSERT_TRUE(idle.Shown()) << door.Dump();
  const Clock::time_point shown = Clock::now();
  ASSERT_TRUE(idle.WaitForBells(1)) << door.Dump();
  const Clock::time_point bell = Clock::now();
  ASSERT_EQ(door.WaitExit(milliseconds{4000}), 0) << door.Dump();
  // The BEL at half the limit, the hand-back at the limit, both counted from the
  // loop's start, which the first screen follows at once.
  EXPECT_GE(MsBetween(shown, bell), 700);
  EXPECT_LE(MsBetween(shown, bell), 1500);
  EXPECT_GE(MsBetween(shown, door.ExitTime()), 1700);
  EXPECT_LE(MsBetween(shown, door.ExitTime()), 2700);
  const testing::Bytes menu = testing::ReadBytes(idle.fixture.bbs.NodeMenu());
  EXPECT_EQ(MenuType(menu, 2), 1);
  EXPECT_EQ(MenuCommand(menu, 2), "FILEMENU /FG=2 /F=3");
  door.Pump();
  EXPECT_EQ(Bells(door), 1u);
}

TEST(IdleLimit, AKeyRestartsTheCount) {
  IdleDoor idle;
  DoorSession& door = idle.door;
  ASSERT_TRUE(idle.Shown()) << door.Dump();
  ASSERT_TRUE(idle.WaitForBells(1)) << door.Dump();
  // After the BEL, a keypad 2 moves the highlight down: the count starts again.
  door.SendCaller("2");
  const Clock::time_point key = Clock::now();
  ASSERT_TRUE(idle.WaitForBells(2)) << door.Dump();
  ASSERT_EQ(door.WaitExit(milliseconds{4000}), 0) << door.Dump();
  EXPECT_GE(MsBetween(key, door.ExitTime()), 1700);
  EXPECT_EQ(MenuCommand(testing::ReadBytes(idle.fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=2 /F=3");
}

TEST(IdleLimit, WithoutTheSettingTheDoorWaits) {
  IdleBbs fixture;
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Third")) << door.Dump();
  const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
  // Longer than the longest limit above, a key included.
  EXPECT_EQ(door.WaitExit(milliseconds{4500}), std::nullopt);
  EXPECT_EQ(Bells(door), 0u);
  door.Signal(SIGTERM);
  EXPECT_EQ(door.WaitExit(), 128 + SIGTERM);
  // Ended by the BBS, the door hands back the caller's own area, not a limit's.
  EXPECT_NE(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=2 /F=3");
}

}  // namespace
}  // namespace vanto::e2e
