// A waiting door sleeps: it wakes for the caller, a key, its console socket or a signal,
// and not at all while nothing comes, whatever its line does. A run in which nobody can
// ever press a key does not wait at all: it ends at once and gives the node back.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/console_attachment.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/fault_checks.h"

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

// Processor time of a process so far, in clock ticks: a loop that never sleeps shows
// here, not in its context switches.
uint64_t ProcessorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // After the command's closing parenthesis: state, then utime and stime as fields 12, 13.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  uint64_t user = 0, system = 0;
  for (int i = 1; fields >> field; ++i) {
    if (i == 12) user = std::stoull(field);
    if (i == 13) {
      system = std::stoull(field);
      break;
    }
  }
  return user + system;
}

// Whether the door slept through a second in which the test left it alone: a busy loop
// takes the processor (or wakes thousands of times); a sleeping door does neither, give
// or take the scheduler.
bool SleptThroughASecond(DoorSession& door) {
  const uint64_t switches = Switches(door.Pid());
  const uint64_t ticks = ProcessorTicks(door.Pid());
  std::this_thread::sleep_for(milliseconds{1000});
  constexpr uint64_t kMostWakeUps = 5;
  constexpr uint64_t kMostTicks = 5;  // 50 ms at the usual 100 ticks a second
  return Switches(door.Pid()) - switches <= kMostWakeUps &&
         ProcessorTicks(door.Pid()) - ticks <= kMostTicks;
}

// True once a whole second passes with the door asleep: the banner's animation wakes it
// a few hundred times a second, so a door that never settles never gets there.
bool FallsAsleep(DoorSession& door, milliseconds timeout = milliseconds{10000}) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && door.Running()) {
    if (SleptThroughASecond(door)) return true;
    door.Pump();
  }
  return false;
}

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
    // The BBS sends the caller on to the node menu: this caller's own area, never the
    // previous caller's pick.
    EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()),
              RewrittenMenu(menu_before, "FILEMENU /FG=1 /F=1"));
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
    EXPECT_TRUE(FallsAsleep(door)) << door.Dump();
    ASSERT_TRUE(door.Running()) << door.Dump();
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
    EXPECT_TRUE(FallsAsleep(door)) << door.Dump();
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
  ASSERT_TRUE(FallsAsleep(door)) << door.Dump();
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
