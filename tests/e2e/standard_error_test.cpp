// Standard error as the sysop's log: every line goes out when it is made, unless
// standard error is the very terminal the console is drawn on; and a caller on standard
// I/O never sees a line meant for the local console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kHandBackLine =
    "vanto: VANTO_HANDBACK=\"both\" is neither \"group-area\" nor \"area\"; the hand-back names "
    "group and area\n";
const std::string kIdleLine =
    "vanto: VANTO_IDLE_LIMIT=\"5m\" is not a number of seconds from 0 to 4294967; no idle limit\n";

SessionOptions UnknownSettings() {
  SessionOptions options;
  options.environment["VANTO_HANDBACK"] = "both";
  options.environment["VANTO_IDLE_LIMIT"] = "5m";
  return options;
}

TEST(StandardError, EachLineGoesOutWhileTheDoorRuns) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs, UnknownSettings());
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
  ASSERT_TRUE(door.WaitUntil([&] { return door.Stderr() == kHandBackLine + kIdleLine; },
                             milliseconds{3000}))
      << door.Dump();
  EXPECT_TRUE(door.Running());
  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(door.Stderr(), kHandBackLine + kIdleLine) << "not twice";
}

// On the terminal the console is drawn on, a line would land in the picture: it waits
// for the console to close, and is then readable below the final screen.
TEST(StandardError, OnTheDrawnTerminalTheLinesWaitForTheEnd) {
  E2eBbs fixture;
  SessionOptions options = UnknownSettings();
  options.stderr_on_terminal = true;
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  door.WaitUntil([] { return false; }, milliseconds{300});
  EXPECT_EQ(door.SysopBytes().find("VANTO_HANDBACK"), std::string::npos) << door.Dump();
  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_TRUE(door.Sysop().Contains("vanto: VANTO_HANDBACK=\"both\" is neither")) << door.Dump();
  EXPECT_TRUE(door.Sysop().Contains("vanto: VANTO_IDLE_LIMIT=\"5m\" is not a number")) << door.Dump();
}

// A caller on standard I/O: standard output is the caller's terminal from the start, so
// a stop before the caller's port is known (CONFIG.RA missing, on drive C) reaches the
// caller neither as the message nor with the host path; standard error has both.
TEST(StandardError, ACallerOnStandardIoSeesNoLineOfTheLocalConsole) {
  E2eBbs fixture;
  fixture.bbs.modem_port = 1;
  fixture.bbs.Write();
  fs::remove(fixture.bbs.RaDir() / "CONFIG.RA");
  SessionOptions options;
  options.link = CallerLink::StdioPty;
  options.write_installation = false;
  options.environment["RA"] = "C:\\RA";
  options.environment["VANTO_DRIVE_C"] = fixture.temp.path().string();
  DoorSession door(fixture.bbs, options);
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  door.WaitUntil([] { return false; }, milliseconds{200});
  EXPECT_EQ(door.RawBytesReceived(), "");
  EXPECT_EQ(door.Stderr(), Utf8Line("\xFE Error - C:\\RA\\CONFIG.RA does not exists") +
                               "vanto: looked for C:\\RA\\CONFIG.RA as " +
                               (fixture.temp.path() / "RA" / "CONFIG.RA").string() +
                               ": No such file or directory\n");
}

// Any VANTO_PORT<n> that names stdio makes the console headless, even in a local run
// with a terminal on standard output: nothing is drawn there.
TEST(StandardError, APortOnStandardIoKeepsTheConsoleOffStandardOutput) {
  E2eBbs fixture;
  SessionOptions options;
  options.link = CallerLink::None;
  options.environment["VANTO_PORT4"] = "stdio";
  DoorSession door(fixture.bbs, options);
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  door.WaitUntil([] { return false; }, milliseconds{200});
  EXPECT_EQ(door.SysopBytes(), "");
  EXPECT_EQ(door.Stderr(), Utf8Line("\xFE Error - No caller and no local keyboard") +
                               "vanto: nobody is there to press a key, so record 2 of " +
                               fixture.bbs.NodeMenu().string() +
                               " names this caller's own area, as ESC ESC would: "
                               "\"FILEMENU /FG=1 /F=1\"\n");
}

}  // namespace
}  // namespace vanto::e2e
