// A waiting door sleeps: it wakes for the caller, a key, its console socket or a signal,
// and not at all while nothing comes, whatever its line does. A run in which nobody can
// ever press a key does not wait at all: it ends at once and gives the node back.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/console_attachment.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

const std::string kNobodyThere = Utf8Line("\xFE Error - No caller and no local keyboard");

// Context switches of a process so far: every wake-up from a wait is one.
uint64_t Switches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  uint64_t total = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
      total += std::stoull(line.substr(line.find(':') + 1));
  }
  return total;
}

// Wake-ups of the door while the test leaves it alone for a second. A busy loop makes
// thousands; a sleeping door none, give or take the scheduler.
uint64_t WakeUpsOverASecond(DoorSession& door) {
  const uint64_t before = Switches(door.Pid());
  std::this_thread::sleep_for(milliseconds{1000});
  return Switches(door.Pid()) - before;
}

constexpr uint64_t kMostWakeUpsOfASleepingDoor = 5;

struct GoneCase {
  const char* name;
  CallerLink link;
  bool headless;  // no terminal at all: no local keyboard
  bool caller_gone;
};

TEST(WaitingDoor, NobodyThereEndsTheRunAtOnce) {
  const std::vector<GoneCase> cases = {
      {"caller on standard I/O gone before the start", CallerLink::Stdio, false, true},
      {"caller's socket gone, no terminal", CallerLink::Socket, true, true},
      {"caller's telnet socket gone, no terminal", CallerLink::Telnet, true, true},
      {"no port in MODEM.RA, no terminal", CallerLink::None, true, false},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.link = c.link;
    options.headless = c.headless;
    options.caller_gone = c.caller_gone;
    const Clock::time_point started = Clock::now();
    DoorSession door(fixture.bbs, options);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    ASSERT_EQ(door.WaitExit(milliseconds{5000}), 0) << door.Dump();
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(door.ExitTime() - started).count(), 1000);
    door.Pump();
    EXPECT_NE(door.Stderr().find(kNobodyThere), std::string::npos) << door.Dump();
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before);
  }
}

// A sysop who may come keeps the local run alive, and it sleeps meanwhile, though the
// caller's line, gone at the start, reads as at its end for ever.
TEST(WaitingDoor, ALocalRunWithAConsoleOrKeyboardWaitsAndSleeps) {
  struct Case {
    const char* name;
    CallerLink link;
    bool headless;
    bool console_socket;
  };
  const std::vector<Case> cases = {
      {"standard I/O at its end, console socket", CallerLink::Stdio, false, true},
      {"socket gone, no terminal, console socket", CallerLink::Socket, true, true},
      {"socket gone, the sysop's terminal", CallerLink::Socket, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.link = c.link;
    options.headless = c.headless;
    options.caller_gone = true;
    const std::filesystem::path socket = fixture.temp.path() / "console.sock";
    if (c.console_socket) options.environment["VANTO_CONSOLE"] = socket.string();
    DoorSession door(fixture.bbs, options);
    if (c.console_socket) {
      ASSERT_TRUE(WaitForSocket(door, socket)) << door.Dump();
    } else {
      ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
    }
    // The banner and the first screen are done once the door has gone quiet.
    std::this_thread::sleep_for(milliseconds{1500});
    ASSERT_TRUE(door.Running()) << door.Dump();
    EXPECT_LE(WakeUpsOverASecond(door), kMostWakeUpsOfASleepingDoor);
    door.Signal(SIGTERM);
    EXPECT_EQ(door.WaitExit(), 128 + SIGTERM) << door.Dump();
  }
}

// A door waiting for its caller's key, on every kind of line, and with a sysop
// attached to its console who types nothing.
TEST(WaitingDoor, AWaitingDoorDoesNotWake) {
  struct Case {
    const char* name;
    CallerLink link;
    bool attach;
  };
  const std::vector<Case> cases = {
      {"socket", CallerLink::Socket, false},   {"pty", CallerLink::Pty, false},
      {"stdio", CallerLink::Stdio, false},     {"telnet", CallerLink::Telnet, false},
      {"stdio, a silent sysop attached", CallerLink::Stdio, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.link = c.link;
    const std::filesystem::path socket = fixture.temp.path() / "console.sock";
    if (c.attach) options.environment["VANTO_CONSOLE"] = socket.string();
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    ConsoleAttachment sysop;
    if (c.attach) {
      ASSERT_TRUE(WaitForSocket(door, socket) && sysop.Connect(socket)) << door.Dump();
      ASSERT_TRUE(PumpUntil(door, [&] {
        sysop.Pump();
        return sysop.Screen().Contains("(F9)=Help");
      })) << door.Dump();
    }
    std::this_thread::sleep_for(milliseconds{300});
    door.Pump();
    EXPECT_LE(WakeUpsOverASecond(door), kMostWakeUpsOfASleepingDoor);
    // Still awake to a key at once: Enter gives the area pane the focus, a redraw.
    const size_t sent = door.RawBytesReceived().size();
    door.SendCaller("\r");
    EXPECT_TRUE(door.WaitForByteCount(sent + 1, milliseconds{2000})) << door.Dump();
    door.Signal(SIGTERM);
    EXPECT_EQ(door.WaitExit(), 128 + SIGTERM) << door.Dump();
  }
}

// The sysop's terminal is the one thing that may wake a waiting door on its side: a key,
// or a new window size, which draws the whole console again at once.
TEST(WaitingDoor, ANewWindowSizeWakesTheConsole) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  std::this_thread::sleep_for(milliseconds{300});
  door.Pump();
  // Larger, then back to the size the test's screen has: each draws everything again.
  for (const auto& [rows, cols] : {std::pair{30, 100}, std::pair{25, 80}}) {
    const size_t drawn = door.SysopBytes().size();
    door.ResizeSysopTerminal(rows, cols);
    EXPECT_TRUE(door.WaitUntil([&] { return door.SysopBytes().size() > drawn + 200; },
                               milliseconds{2000}))
        << door.Dump();
  }
  EXPECT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help", milliseconds{2000})) << door.Dump();
  door.Signal(SIGTERM);
  EXPECT_EQ(door.WaitExit(), 128 + SIGTERM) << door.Dump();
}

}  // namespace
}  // namespace vanto::e2e
