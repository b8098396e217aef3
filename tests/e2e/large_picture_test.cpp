// A backdrop of several kilobytes, dense with colour changes, makes a first frame far
// larger than the driver's transmit buffer. It reaches the caller whole with no key
// typed, on every kind of line, whether the caller reads at once or slowly: the
// caller's screen (libvterm) ends equal to the sysop's, or, where the door runs
// headless, to the screen a socket caller got.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

// 22 rows of shaded blocks whose colours change every cell or two, as drawn art does.
std::string DensePicture() {
  std::string picture = "\x1B[0m\x1B[2J";
  for (int row = 0; row < 22; ++row) {
    for (int col = 0; col < 79; ++col) {
      if ((row + col) % 2 == 0) {
        picture += "\x1B[" + std::string((row + col) % 3 == 0 ? "1;" : "0;") + "3" +
                   std::to_string((row * 7 + col) % 8) + ";4" + std::to_string((row + col * 3) % 8) + "m";
      }
      picture += static_cast<char>(0xB0 + (row + col) % 3);
    }
    picture += "\r\n";
  }
  return picture + "\x1B[0m";
}

struct Visit {
  std::unique_ptr<E2eBbs> fixture = std::make_unique<E2eBbs>();
  std::unique_ptr<DoorSession> door;
};

Visit StartVisit(CallerLink link, size_t read_bytes) {
  Visit visit;
  testing::RaInstallation& bbs = visit.fixture->bbs;
  bbs.ans_text = DensePicture();
  // One-line panes at the foot, so the picture fills the rest of the screen.
  bbs.cfg = {1, 22, 41, 22, 1, 1, 1, 30, "FILEMENU", "MSGMENU", 1, 30, "", 0};
  SessionOptions options;
  options.link = link;
  options.caller_read_bytes = read_bytes;
  visit.door = std::make_unique<DoorSession>(bbs, options);
  return visit;
}

TEST(LargePicture, ReachesTheCallerWholeWithoutAKey) {
  Visit reference = StartVisit(CallerLink::Socket, 0);
  DoorSession& seen = *reference.door;
  ASSERT_TRUE(WaitForCallersFrame(seen, "Uploads")) << seen.Dump();
  EXPECT_GT(seen.RawBytesReceived().size(), 2 * 4096u);

  struct Case {
    const char* name;
    CallerLink link;
    size_t read_bytes;
  };
  const Case cases[] = {
      {"socket", CallerLink::Socket, 0},     {"slow socket", CallerLink::Socket, 64},
      {"tcp", CallerLink::Tcp, 0},           {"telnet", CallerLink::Telnet, 0},
      {"slow telnet", CallerLink::Telnet, 64}, {"pty", CallerLink::Pty, 0},
      {"stdio", CallerLink::Stdio, 0},       {"slow stdio", CallerLink::Stdio, 64},
      {"stdio pty", CallerLink::StdioPty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Visit visit = StartVisit(c.link, c.read_bytes);
    DoorSession& door = *visit.door;
    // The headless runs have no sysop's screen to compare with: the socket caller's is.
    const bool headless = c.link == CallerLink::Stdio || c.link == CallerLink::StdioPty;
    const VirtualTerminal& want = headless ? seen.Caller() : door.Sysop();
    EXPECT_TRUE(door.WaitUntil([&] {
      return door.Caller().Contains("Uploads") && FirstDifference(door.Caller(), want).empty();
    })) << FirstDifference(door.Caller(), want) << "\n" << door.Dump();
    door.SendCaller("\x1B\x1B");
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
  }
  seen.SendCaller("\x1B\x1B");
  EXPECT_EQ(seen.WaitExit(), 0) << seen.Dump();
}

}  // namespace
}  // namespace vanto::e2e
