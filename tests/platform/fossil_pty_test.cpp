/*
 * Exercises the FOSSIL driver on a pseudo-terminal, with the driver on the slave side and the test
 * playing the caller on the master side. The fixture records the terminal's modes before a driver
 * opens it, and several tests compare that snapshot with the modes during and after the driver's
 * life. Drivers often live in an inner block because their destructor is under test too: checks
 * after the closing brace see what it left behind. The channel is reached by device path, by
 * inherited descriptor or as standard input and output.
 */
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/fossil_test_peer.h"

namespace vanto::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pty pair in the cooked mode a fresh terminal has; the door gets the slave side.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string slave_path;
  termios cooked{};
  PtyPair() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
    slave_path = ttyname(slave);
    tcgetattr(slave, &cooked);
  }
  ~PtyPair() {
    if (master >= 0) close(master);
    close(slave);
  }
  void HangUp() {
    close(master);
    // Marks the master as closed so the destructor does not close the same number again, which
    // could by then belong to another file.
    master = -1;
  }
  // Reads through the fixture's own slave descriptor, so it still works after the driver is
  // destroyed.
  termios Now() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

bool Raw(const termios& t) {
  // CSIZE is a field of several bits, so it is compared with CS8 as a whole; the other flags must
  // all be clear.
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_oflag & OPOST) == 0 &&
         (t.c_iflag & (ICRNL | IXON)) == 0 && (t.c_cflag & CSIZE) == CS8;
}

TEST(FossilPty, DevicePathIsRawAtTheLineSpeedAndGivenBackAfterwards) {
  PtyPair pty;
  ASSERT_TRUE(pty.cooked.c_lflag & ICANON);
  {
    FossilDriver driver(MapLookup({{"VANTO_PORT1", pty.slave_path}}));
    ASSERT_EQ(Init(driver, 1).ax, 0x1954);
    EXPECT_TRUE(Raw(pty.Now()));
    struct SpeedCase {
      uint8_t line_byte;
      speed_t speed;
    };
    // The three bytes share the low five bits 00011 and differ in the top three: 0x23 has 1
    // (38400), 0x03 has 0 (19200), 0xE3 has 7 (9600).
    for (const SpeedCase c : {SpeedCase{0x23, B38400}, SpeedCase{0x03, B19200},
                              SpeedCase{0xE3, B9600}}) {
      SCOPED_TRACE(c.line_byte);
      FossilRegisters line = Request(0x00, c.line_byte, 1);
      driver.Interrupt(line);
      const termios now = pty.Now();
      EXPECT_EQ(cfgetospeed(&now), c.speed);
      EXPECT_EQ(cfgetispeed(&now), c.speed);
      EXPECT_TRUE(Raw(now));
      EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB), 0u);
    }
    FossilRegisters send = Request(0x19, 0, 1);
    // Newline, carriage return, Ctrl-C, Ctrl-Z and Ctrl-Q are bytes a cooked terminal would
    // convert or act on.
    const std::string bytes = "a\nb\r\x03\x1A\x11";
    send.cx = static_cast<uint16_t>(bytes.size());
    send.es_di = reinterpret_cast<const uint8_t*>(bytes.data());
    driver.Interrupt(send);
    FossilRegisters status = Request(0x03, 0, 1);
    driver.Interrupt(status);
    // 0x4000 empty + 0x2000 room + 0x0080 carrier + 0x0008; 0x0100 is clear because the caller has
    // typed nothing yet.
    EXPECT_EQ(status.ax, 0x6088);
    EXPECT_EQ(ReadPeer(pty.master, bytes.size()), bytes);  // no line-end conversion
    WritePeer(pty.master, "x\r\x03\x13");
    std::string got;
    // Only an empty poll sleeps, so 400 rounds of 5 ms give up after about 2 s. Function 02h is
    // called only once 0x0100 is set, since it would otherwise wait for a byte.
    for (int i = 0; i < 400 && got.size() < 4; ++i) {
      driver.Interrupt(status = Request(0x03, 0, 1));
      if (status.ax & 0x0100) {
        FossilRegisters receive = Request(0x02, 0, 1);
        driver.Interrupt(receive);
        got.push_back(static_cast<char>(LowByte(receive.ax)));
      } else {
        usleep(5000);
      }
    }
    EXPECT_EQ(got, "x\r\x03\x13");  // Ctrl-C and Ctrl-S are keys, not signals
  }
  EXPECT_TRUE(SameTermios(pty.Now(), pty.cooked));
}

TEST(FossilPty, MasterClosingIsALostCarrier) {
  PtyPair pty;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", pty.slave_path}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  EXPECT_EQ(Status(driver) & 0x0080, 0x0080);
  pty.HangUp();
  EXPECT_EQ(Status(driver) & 0x0080, 0);
  const auto start = Clock::now();
  // Far more than the transmit buffer holds, so these sends would have to wait if they were not
  // dropped once the carrier is gone.
  SendText(driver, std::string(20000, 'x'));
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST(FossilPty, InheritedTerminalIsRawWhileOpenAndFullOutputNeverBlocks) {
  PtyPair pty;
  // Status flags belong to the open file description, so a change such as O_NONBLOCK would also
  // show to whoever handed the descriptor over.
  const int flags_before = fcntl(pty.slave, F_GETFL);
  const auto start = Clock::now();
  {
    FossilDriver driver(MapLookup({{"VANTO_PORT0", "fd:" + std::to_string(pty.slave)}}));
    ASSERT_EQ(Init(driver).ax, 0x1954);
    EXPECT_TRUE(Raw(pty.Now()));
    EXPECT_FALSE(driver.UsesStandardIo());
    // Nobody reads the master: the pty fills, sends are taken until the buffer is full.
    const std::string chunk(4096, 'y');
    // A partly taken block counts as progress and only 0 ends the loop. The cap of 10000 blocks,
    // about 40 MB, turns a driver that never refuses into a failure instead of a hang.
    int blocks = 0;
    while (SendBlock(driver, chunk) != 0 && blocks < 10000) ++blocks;
    EXPECT_LT(blocks, 10000);
    EXPECT_EQ(fcntl(pty.slave, F_GETFL), flags_before);
    driver.Drain(200ms);
    EXPECT_LT(Clock::now() - start, 1s);
    // The destructor still runs after this, so the modes are compared again below to show that
    // restoring early does no harm.
    driver.RestoreChannel();  // the fatal-signal path
    EXPECT_TRUE(SameTermios(pty.Now(), pty.cooked));
  }
  EXPECT_LT(Clock::now() - start, 3s);  // the end waits at most 2 s more
  EXPECT_TRUE(SameTermios(pty.Now(), pty.cooked));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flags_before);
}

// Modes that another part of the program set after the driver (a console giving the
// terminal back) are not overwritten with the ones the driver found.
TEST(FossilPty, ModesChangedByOthersMeanwhileStay) {
  PtyPair pty;
  termios other = pty.cooked;
  // Clearing only ECHO makes these modes differ from the cooked snapshot, so restoring that
  // snapshot by mistake would be caught.
  other.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  {
    FossilDriver driver(MapLookup({{"VANTO_PORT0", "fd:" + std::to_string(pty.slave)}}));
    ASSERT_EQ(Init(driver).ax, 0x1954);
    tcsetattr(pty.slave, TCSANOW, &other);
  }
  EXPECT_TRUE(SameTermios(pty.Now(), other));
}

TEST(FossilPty, PortUsesStandardIoBeforeOpening) {
  struct Case {
    std::optional<std::string> value;
    bool standard_io;
  };
  // A DOOR32.SYS that hands the door its standard input as the line.
  const std::string door32 = (std::filesystem::temp_directory_path() / "vanto-door32-stdin.sys").string();
  { std::ofstream(door32) << "2\r\n0\r\n"; }
  // Descriptors 0 and 1 count behind either prefix and 3 does not. The DOOR32.SYS file counts
  // because its second line names descriptor 0; a malformed number or unreadable file gives false.
  for (const Case& c : {Case{"stdio", true}, Case{"fd:0", true}, Case{"telnet:1", true},
                        Case{"fd:3", false}, Case{std::nullopt, false}, Case{"/dev/tty", false},
                        Case{"fd:x", false}, Case{"door32:" + door32, true},
                        Case{"door32:/nonexistent/DOOR32.SYS", false}}) {
    SCOPED_TRACE(c.value.value_or("unset"));
    std::map<std::string, std::string> environment;
    if (c.value) environment["VANTO_PORT2"] = *c.value;
    EXPECT_EQ(PortUsesStandardIo(MapLookup(environment), 2), c.standard_io);
    // Only port 2 has a variable, so port 1 must answer false whatever the value is.
    EXPECT_FALSE(PortUsesStandardIo(MapLookup(environment), 1));
  }
  std::filesystem::remove(door32);
}

// The BBS way: the caller's terminal is the door's standard input and output.
TEST(FossilPty, StandardIoOnAPty) {
  PtyPair pty;
  // Results are gathered here and checked only after the real stdout is back, because failure
  // messages printed earlier would go into the pty.
  struct Observed {
    uint16_t init = 0;
    bool standard_io = false;
    int poll_descriptor = -1;
    bool raw = false;
    int flags_during = -1;
    std::string received;
    // Starts with the carrier bit set, so the check below cannot pass unless a status was stored.
    uint16_t status_after_hang_up = 0xFFFF;
    termios after{};
    int in_flags_after = -1;
    int out_flags_after = -1;
  } seen;
  const int saved_in = dup(STDIN_FILENO);
  const int saved_out = dup(STDOUT_FILENO);
  // Text still buffered must leave through the old stdout, or it would later reach the pty and mix
  // with the driver's output.
  fflush(stdout);
  dup2(pty.slave, STDIN_FILENO);
  dup2(pty.slave, STDOUT_FILENO);
  // Both standard descriptors are duplicates of one slave and share its flags, so one value serves
  // for input and output.
  const int flags_before = fcntl(STDIN_FILENO, F_GETFL);
  std::string sent;
  {
    FossilDriver driver(MapLookup({{"VANTO_PORT0", "stdio"}}));
    seen.init = Init(driver).ax;
    seen.standard_io = driver.UsesStandardIo();
    seen.poll_descriptor = WatchedForInput(driver);
    seen.raw = Raw(pty.Now());
    SendText(driver, "\x1B[2J\xDBhi\n");
    driver.FlushPending();
    seen.flags_during = fcntl(STDOUT_FILENO, F_GETFL);
    sent = ReadPeer(pty.master, 7, 2s);
    WritePeer(pty.master, "k\r");
    seen.received = ReceiveAll(driver, 2, 2s);
  }
  seen.after = pty.Now();
  seen.in_flags_after = fcntl(STDIN_FILENO, F_GETFL);
  seen.out_flags_after = fcntl(STDOUT_FILENO, F_GETFL);
  {
    // Hanging up ends the pty's use, so it gets a second driver after the restored modes and flags
    // have been recorded.
    FossilDriver driver(MapLookup({{"VANTO_PORT0", "stdio"}}));
    Init(driver);
    pty.HangUp();
    seen.status_after_hang_up = Status(driver);
  }
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);

  EXPECT_EQ(seen.init, 0x1954);
  EXPECT_TRUE(seen.standard_io);
  EXPECT_EQ(seen.poll_descriptor, STDIN_FILENO);
  EXPECT_TRUE(seen.raw);
  EXPECT_EQ(seen.flags_during, flags_before);
  EXPECT_EQ(sent, "\x1B[2J\xDBhi\n");
  EXPECT_EQ(seen.received, "k\r");
  EXPECT_EQ(seen.status_after_hang_up & 0x0080, 0);
  EXPECT_TRUE(SameTermios(seen.after, pty.cooked));
  EXPECT_EQ(seen.in_flags_after, flags_before);
  EXPECT_EQ(seen.out_flags_after, flags_before);
}

}  // namespace
}  // namespace vanto::testing
