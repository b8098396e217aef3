// Standard I/O on a pty, as a BBS on Linux starts a door: the drop file in lower case
// in the node directory, the caller's pty slave as standard input and output, and the
// sysop watching on the console socket. The BBS gets its terminal back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/console_attachment.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

struct EndingCase {
  const char* name;
  bool terminate;  // SIGTERM from the BBS instead of the caller's keys
  int status;
};

TEST(ModesStdioPty, TheDoorTakesTheCallersTerminalAndGivesItBack) {
  const std::vector<EndingCase> cases = {
      {"hand-back", false, 0},
      {"SIGTERM", true, 128 + SIGTERM},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    fixture.bbs.modem_port = 1;
    fixture.bbs.Write();
    std::filesystem::rename(fixture.bbs.NodeDir() / "EXITINFO.BBS", fixture.bbs.NodeDir() / "exitinfo.bbs");
    const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
    SessionOptions options;
    options.link = CallerLink::StdioPty;
    options.write_installation = false;
    options.environment["VANTO_CONSOLE"] = socket.string();
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.InitialCallerModes().c_lflag & ICANON);

    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    EXPECT_EQ(door.Caller().Find("General files"), std::make_pair(4, 2));
    termios running{};
    ASSERT_EQ(tcgetattr(door.CallerPtySlave(), &running), 0);
    EXPECT_FALSE(running.c_lflag & (ICANON | ECHO)) << "the caller's keys reach the door raw";

    ConsoleAttachment sysop;
    ASSERT_TRUE(WaitForSocket(door, socket) && sysop.Connect(socket)) << door.Dump();
    ASSERT_TRUE(PumpUntil(door, [&] {
      sysop.Pump();
      return sysop.Screen().Contains("Ada Lovelace of London at 33600 Bps");
    })) << sysop.Screen().Screen();
    EXPECT_EQ(door.RawBytesReceived().find("Lovelace"), std::string::npos);
    EXPECT_EQ(door.Caller().Text(24), std::string(80, ' '));

    if (c.terminate) {
      door.Signal(SIGTERM);
    } else {
      door.SendCaller("\x1B\x1B");
    }
    ASSERT_EQ(door.WaitExit(), c.status) << door.Dump();
    termios after{};
    ASSERT_EQ(tcgetattr(door.CallerPtySlave(), &after), 0);
    EXPECT_TRUE(SameTerminalModes(door.InitialCallerModes(), after))
        << "lflag " << std::hex << door.InitialCallerModes().c_lflag << " became " << after.c_lflag;
    EXPECT_EQ(fcntl(door.CallerPtySlave(), F_GETFL), door.InitialCallerFlags());
    EXPECT_FALSE(std::filesystem::exists(socket));
    const testing::Bytes menu = testing::ReadBytes(fixture.bbs.NodeMenu());
    // Ended by the BBS or by Esc Esc: the caller's own area either way.
    EXPECT_EQ(MenuCommand(menu, 2), "FILEMENU /FG=1 /F=1");
  }
}

}  // namespace
}  // namespace vanto::e2e
