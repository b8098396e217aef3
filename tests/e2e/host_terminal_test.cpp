// The sysop's terminal gets its modes back on every way the door ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

// Takes a door through four ways of ending and checks what each leaves behind: the sysop
// terminal's modes, its cursor and the node's menu file. Each table row pairs an ending with its
// exit status. The loop records the modes and menu, triggers the ending, waits for the exit and
// only then compares. A second test turns the same mode comparison on a program that changes them
// on purpose.
enum class Ending { HandBack, CarrierLost, Terminated, FailedStartUp };

struct EndingCase {
  const char* name;
  Ending ending;
  // For SIGTERM, 15 on Linux, this is 128 + 15 = 143.
  int status;
};

// Goes field by field, since a memcmp would also compare padding bytes, whose values are
// unspecified.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(HostTerminal, ModesAndCursorComeBackOnEveryWayOut) {
  const std::vector<EndingCase> cases = {
      {"hand-back", Ending::HandBack, 0},
      {"carrier lost", Ending::CarrierLost, 0},
      {"SIGTERM", Ending::Terminated, 128 + SIGTERM},
      {"failed start-up test", Ending::FailedStartUp, 0},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    if (c.ending == Ending::FailedStartUp) {
      fixture.bbs.modem_port = 1;
      fixture.bbs.Write();
      // The installation must be written first, then lose this file; write_installation = false
      // keeps the session from putting it back.
      std::filesystem::remove(fixture.bbs.NodeDir() / "EXITINFO.BBS");
      options.write_installation = false;
    }
    DoorSession door(fixture.bbs, options);
    const termios& before = door.InitialSysopModes();
    // If the terminal started out raw, the final comparison could pass with nothing restored.
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_TRUE(before.c_lflag & ECHO);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());

    if (c.ending != Ending::FailedStartUp) {
      ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
      termios running{};
      ASSERT_EQ(tcgetattr(door.SysopSlave(), &running), 0);
      EXPECT_FALSE(running.c_lflag & (ICANON | ECHO)) << "the door reads its keyboard raw";
    }
    switch (c.ending) {
      case Ending::HandBack:
        door.SendCaller("\x1B\x1B");
        break;
      case Ending::CarrierLost:
        door.Hangup();
        break;
      case Ending::Terminated:
        door.Signal(SIGTERM);
        break;
      case Ending::FailedStartUp:
        break;
    }
    // Reading the modes before the exit would race with the door's own restoring.
    ASSERT_EQ(door.WaitExit(), c.status) << door.Dump();

    termios after{};
    ASSERT_EQ(tcgetattr(door.SysopSlave(), &after), 0);
    EXPECT_TRUE(SameModes(before, after))
        << "lflag " << std::hex << before.c_lflag << " became " << after.c_lflag;
    EXPECT_TRUE(door.Sysop().CursorVisible());
    // A termination request hands back the caller's own area, the same as Esc Esc here.
    if (c.ending == Ending::CarrierLost || c.ending == Ending::FailedStartUp) {
      EXPECT_EQ(testing::ReadBytes(fixture.bbs.NodeMenu()), menu_before) << "nothing handed back";
    } else {
      EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=1");
    }
  }
}

// The check above can fail: a program that leaves the terminal raw is caught.
TEST(HostTerminal, TheModeCheckSeesATerminalLeftRaw) {
  E2eBbs fixture;
  SessionOptions options;
  options.program = "/bin/stty";
  options.arguments = {"raw", "-echo"};
  DoorSession program(fixture.bbs, options);
  ASSERT_EQ(program.WaitExit(), 0) << program.Dump();
  termios after{};
  ASSERT_EQ(tcgetattr(program.SysopSlave(), &after), 0);
  // Raw mode clears ICANON and -echo clears ECHO, so c_lflag alone makes the two differ.
  EXPECT_FALSE(SameModes(program.InitialSysopModes(), after));
}

}  // namespace
}  // namespace vanto::e2e
