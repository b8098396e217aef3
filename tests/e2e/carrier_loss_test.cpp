// A caller who hangs up while the door waits for a key: the door reports the lost
// carrier to the sysop, pauses a second and ends, handing nothing back.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

struct HangupCase {
  const char* name;
  CallerLink link;
  bool stderr_on_terminal;
};

TEST(CarrierLoss, TheDoorEndsWithItsMessageAndLeavesTheMenuAlone) {
  const std::string message = "\xE2\x96\xA0 Error - Carrier lost";  // ■ in UTF-8
  const std::vector<HangupCase> cases = {
      {"socket closed", CallerLink::Socket, false},
      {"pty master closed", CallerLink::Pty, false},
      {"standard error on the sysop's terminal", CallerLink::Socket, true},
  };
  for (const HangupCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.link = c.link;
    options.stderr_on_terminal = c.stderr_on_terminal;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());

    const Clock::time_point hung_up = Clock::now();
    door.Hangup();
    // The message stands on the sysop's screen during the pause, written at the cursor
    // where the last pane line left it, so its first glyph may stand a row above.
    EXPECT_TRUE(door.WaitFor(Side::Sysop, "Error - Carrier lost", milliseconds{3000}))
        << door.Dump();
    ASSERT_EQ(door.WaitExit(milliseconds{5000}), 0) << door.Dump();
    auto took = std::chrono::duration_cast<milliseconds>(door.ExitTime() - hung_up);
    EXPECT_GE(took.count(), 1000) << "the door pauses a second after the message";
    EXPECT_LE(took.count(), 2000) << "the lost carrier is noticed at once";

    if (c.stderr_on_terminal) {
      // Written again after the console is closed, so it stays readable.
      EXPECT_TRUE(door.Sysop().Contains(message)) << door.Dump();
    } else {
      EXPECT_NE(door.Stderr().find(message + "\n"), std::string::npos) << door.Dump();
    }
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  }
}

// A hang-up while the banner sweeps ends the door at the next step's wait: within the
// stop's second and a half, not after the animation.
TEST(CarrierLoss, AHangUpDuringTheIntroEndsTheDoorAtOnce) {
  E2eBbs fixture;
  SessionOptions options;
  const std::string log = (fixture.temp.path() / "calls.log").string();
  options.environment["VANTO_LOG"] = log;
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Find("V").first == 13; })) << door.Dump();
  const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
  const Clock::time_point hung_up = Clock::now();
  door.Hangup();
  ASSERT_EQ(door.WaitExit(milliseconds{5000}), 0) << door.Dump();
  auto took = std::chrono::duration_cast<milliseconds>(door.ExitTime() - hung_up);
  EXPECT_GE(took.count(), 1000) << "the door pauses a second after the message";
  EXPECT_LE(took.count(), 1500) << "the lost carrier is noticed at the next wait";
  EXPECT_NE(door.Stderr().find("Error - Carrier lost"), std::string::npos) << door.Dump();
  EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  const testing::Bytes line = testing::ReadBytes(log);
  EXPECT_NE(std::string(line.begin(), line.end()).find(" carrier-lost "), std::string::npos);
}

}  // namespace
}  // namespace vanto::e2e
