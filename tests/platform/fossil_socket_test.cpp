#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fossil_test_peer.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// The driver on one end of a socketpair, the caller on the other.
struct SocketLink {
  // -1 means no descriptor. The driver is handed door, but SocketLink closes it, since the driver
  // leaves a descriptor it was given open.
  int door = -1;
  int caller = -1;
  SocketLink() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) ADD_FAILURE() << "socketpair";
    door = fds[0];
    caller = fds[1];
  }
  ~SocketLink() {
    close(door);
    if (caller >= 0) close(caller);
  }
  void HangUp() {
    // The reset to -1 keeps the destructor from closing the same number twice, when it might
    // already belong to another descriptor.
    close(caller);
    caller = -1;
  }
  std::string Fd() const { return "fd:" + std::to_string(door); }
  std::string Telnet() const { return "telnet:" + std::to_string(door); }
};

// The i / 251 term keeps the bytes from repeating every 256, so a lost or doubled stretch of that
// length is noticed: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1.
std::string Pattern(size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
  return out;
}

TEST(FossilDriver, InitAnswersForEachChannelKind) {
  SocketLink link;
  // The null device opens by path in the table below, so the refusal of this descriptor comes from
  // its access mode and not from the device.
  const int read_only = open("/dev/null", O_RDONLY);
  int unconnected = socket(AF_UNIX, SOCK_STREAM, 0);
  const std::string temp_file =
      (std::filesystem::temp_directory_path() / "vanto-fossil-file").string();
  { FILE* f = fopen(temp_file.c_str(), "w"); if (f) fclose(f); }
  struct InitCase {
    std::string name;
    // nullopt leaves the variable unset, which is a separate case from one set to an empty string.
    std::optional<std::string> value;
    // Used twice: as the suffix of the variable name, VANTO_PORT3 for port 3, and as the port
    // number in the requests.
    uint16_t port;
    bool opens;
  };
  const std::vector<InitCase> cases = {
      {"connected socket", link.Fd(), 0, true},
      {"telnet socket", link.Telnet(), 0, true},
      {"on another port", link.Fd(), 3, true},
      {"null device by path", "/dev/null", 0, true},
      {"missing device", "/dev/vanto-no-such-tty", 0, false},
      {"unset and no /dev/ttyS250", std::nullopt, 250, false},
      {"descriptor not open", "fd:99", 0, false},
      {"descriptor read only", "fd:" + std::to_string(read_only), 0, false},
      {"unconnected socket", "fd:" + std::to_string(unconnected), 0, false},
      {"regular file", temp_file, 0, false},
      {"directory", "/tmp", 0, false},
      {"malformed fd", "fd:x", 0, false},
      {"empty fd", "fd:", 0, false},
      {"negative fd", "fd:-1", 0, false},
      {"huge fd", "telnet:99999999999", 0, false},
      {"empty value", "", 0, false},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> environment;
    if (c.value) environment["VANTO_PORT" + std::to_string(c.port)] = *c.value;
    // MapLookup captures a copy of the map, so the driver does not depend on the lifetime of
    // environment.
    FossilDriver driver(MapLookup(environment));
    const FossilRegisters r = Init(driver, c.port);
    if (c.opens) {
      EXPECT_EQ(r.ax, 0x1954);
      EXPECT_EQ(r.bx, 0x051B);
      EXPECT_TRUE(driver.Open());
      // Built by hand because the Status helper asks for port 0, which would miss the driver in
      // the port 3 case.
      FossilRegisters status = Request(0x03, 0, c.port);
      driver.Interrupt(status);
      EXPECT_EQ(status.ax & 0x0008, 0x0008);
    } else {
      // A refused channel must leave the driver inert: AX is 0, status is 0 and there is no
      // descriptor for a wait to poll.
      EXPECT_EQ(r.ax, 0);
      EXPECT_FALSE(driver.Open());
      EXPECT_EQ(Status(driver), 0);
      EXPECT_EQ(WatchedForInput(driver), -1);
    }
    EXPECT_FALSE(driver.UsesStandardIo());
  }
  close(read_only);
  close(unconnected);
  std::filesystem::remove(temp_file);
}

TEST(FossilDriver, RequestsOnAnotherPortThanTheInitialisedOneFindNoDriver) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  // Port 1 gets the same 0 as a driver that never opened, although port 0 is up at this moment.
  FossilRegisters status = Request(0x03, 0, 1);
  driver.Interrupt(status);
  EXPECT_EQ(status.ax, 0);
}

TEST(FossilDriver, TextAndBlocksReachTheCallerExactlyInFewWrites) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  FossilRegisters line = Request(0x00, 0x03);
  driver.Interrupt(line);

  // A redraw pass: text byte by byte, escape sequences as blocks.
  std::string expected;
  for (int row = 1; row <= 25; ++row) {
    const std::string move = "\x1B[" + std::to_string(row) + ";1H";
    EXPECT_EQ(SendBlock(driver, move), move.size());
    expected += move;
    const std::string text = Pattern(70) + "\xFF\r\n";
    SendText(driver, text);
    expected += text;
  }
  // The pass adds up to 1991 bytes: 9 moves of 6, 16 moves of 7 and 25 texts of 73. If it did not
  // fit the buffer, a write would happen early and the count of 0 below would fail.
  ASSERT_LT(expected.size(), FossilDriver::kTransmitBufferSize);
  EXPECT_EQ(driver.WriteCalls(), 0u);  // nothing per byte
  driver.FlushPending();
  EXPECT_EQ(driver.WriteCalls(), 1u);
  EXPECT_EQ(ReadPeer(link.caller, expected.size()), expected);

  // More than the buffer holds: one write when it fills, one when the program waits.
  const std::string big = Pattern(6000);
  SendText(driver, big);
  driver.FlushPending();
  // The count includes the earlier flush: 1 + 2 = 3. This holds while the buffer takes at least
  // 3000 but fewer than 6000 bytes, so that it fills exactly once.
  EXPECT_EQ(driver.WriteCalls(), 3u);
  EXPECT_EQ(ReadPeer(link.caller, big.size()), big);
  EXPECT_EQ(Status(driver), 0x6088);  // room, empty, carrier, bit 3
}

TEST(FossilDriver, CallerBytesArriveThroughStatusAndReceive) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  EXPECT_EQ(Status(driver), 0x6088);
  EXPECT_FALSE(driver.DataWaiting());
  EXPECT_EQ(WatchedForInput(driver), link.door);
  // The s suffix keeps the leading NUL; as a plain C string the literal would end before its first
  // byte.
  WritePeer(link.caller, "\x00q\xFF\x1B"s);
  EXPECT_EQ(ReceiveAll(driver, 4), "\x00q\xFF\x1B"s);
  // 02h waits for a byte that is on its way.
  std::thread later([&] {
    // The delay makes it likely that the receive request is already waiting when the byte is
    // written, so the waiting path is exercised.
    std::this_thread::sleep_for(50ms);
    WritePeer(link.caller, "z");
  });
  EXPECT_EQ(ReceiveChar(driver), 'z');
  later.join();
}

TEST(FossilDriver, BlockTakesWhatFitsAndSendCharWaitsForRoom) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  const std::string chunk = Pattern(5000);
  // A block request does not wait: it takes what fits and returns that count. The test therefore
  // records just the accepted prefix in sent.
  EXPECT_EQ(SendBlock(driver, chunk), FossilDriver::kTransmitBufferSize);
  std::string sent = chunk.substr(0, FossilDriver::kTransmitBufferSize);
  // The caller reads nothing: blocks are taken until the socket and the buffer are full.
  uint16_t taken = 1;
  // The bound of 1000 rounds ends the loop even if the driver never reports a full buffer; the
  // assertion after it then fails instead of the test hanging.
  for (int i = 0; i < 1000 && taken != 0; ++i) {
    taken = SendBlock(driver, chunk);
    sent += chunk.substr(0, taken);
  }
  ASSERT_EQ(taken, 0);
  EXPECT_EQ(Status(driver) & 0x6000, 0);  // no room, not empty
  // 01h now waits until the caller reads.
  std::string got;
  // Computed before the thread starts, as sent is changed while the thread runs. The extra 1 is
  // the '!' sent below, and got may be read only after the join.
  const size_t total = sent.size() + 1;
  std::thread caller([&] { got = ReadPeer(link.caller, total, 3s); });
  SendChar(driver, '!');
  sent += '!';
  driver.Drain(2s);
  caller.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

// Transmit-empty means the line has carried it all: bytes the socket holds for a caller
// who has not read them yet count, and while they wait a wait is given a deadline by
// which they should be out.
TEST(FossilDriver, TransmitEmptyWaitsUntilTheCallerHasTheBytes) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  std::chrono::milliseconds deadline{};
  EXPECT_TRUE(Status(driver) & 0x4000);
  EXPECT_FALSE(driver.CheckDeadline(deadline));
  const std::string frame = Pattern(300);
  ASSERT_EQ(SendBlock(driver, frame), frame.size());
  driver.FlushPending();
  EXPECT_EQ(Status(driver) & 0x6000, 0x2000);  // room, but not yet carried
  ASSERT_TRUE(driver.CheckDeadline(deadline));
  EXPECT_GE(deadline.count(), 5);
  EXPECT_LE(deadline.count(), 500);
  EXPECT_EQ(ReadPeer(link.caller, frame.size(), 2s), frame);
  EXPECT_TRUE(Status(driver) & 0x4000);
  EXPECT_FALSE(driver.CheckDeadline(deadline));
}

// A caller who stops reading. While the socket still has room the wait looks again
// within a few hundred milliseconds, so the next frame follows soon after the caller
// reads again; once the socket is full its room is watched instead (the kernel wakes
// the wait when the caller reads) and the deadline backs off.
TEST(FossilDriver, AStalledLineIsLookedAtSoonOrItsRoomIsWatched) {
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "socket without room" : "socket with room");
    SocketLink link;
    const int buffer = 4096;
    setsockopt(link.door, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
    ASSERT_EQ(Init(driver).ax, 0x1954);
    // A local socket has room (poll's POLLOUT) while a quarter of its buffer is used.
    ASSERT_EQ(SendBlock(driver, Pattern(fill ? 3000 : 200)), fill ? 3000 : 200);
    driver.FlushPending();
    ASSERT_FALSE(driver.WantsOutput());  // all of it in the socket's queue
    std::chrono::milliseconds deadline{};
    for (int i = 0; i < 6; ++i) {
      std::this_thread::sleep_for(25ms);
      Status(driver);
    }
    ASSERT_TRUE(driver.CheckDeadline(deadline));
    EXPECT_EQ(driver.WantsOutput(), fill);
    if (fill) {
      EXPECT_GT(deadline.count(), 250);
      EXPECT_LE(deadline.count(), 5000);
    } else {
      EXPECT_LE(deadline.count(), 250);
    }
  }
}

// Keys the caller typed ahead while the door's output waits for room: a send that waits
// (01h) or the last bytes handed out (05h) sleep while the line is full, they do not spin
// on input that nobody reads meanwhile.
TEST(FossilDriver, WaitsForRoomSleepWhileTheCallerTypesAhead) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  driver.SetStallLimit(300ms);
  ASSERT_EQ(Init(driver).ax, 0x1954);
  WritePeer(link.caller, std::string(8192, 'k'));  // more than the receive buffer holds
  const std::string chunk = Pattern(5000);
  while (SendBlock(driver, chunk) != 0) {
  }
  const uint64_t before = driver.WriteCalls();
  SendChar(driver, '!');  // waits for room until the stall limit
  driver.Drain(300ms);
  EXPECT_LT(driver.WriteCalls() - before, 200u);
}

TEST(FossilDriver, CallerWhoHangsUpIsALostCarrierAndSendsAreDropped) {
  // On Linux, closing a Unix socket that still holds unread data gives the other end a connection
  // reset instead of a plain end of file. Both must count as a lost carrier.
  for (bool unread_output : {false, true}) {
    SCOPED_TRACE(unread_output);
    SocketLink link;
    FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
    ASSERT_EQ(Init(driver).ax, 0x1954);
    if (unread_output) {
      SendText(driver, "unread");
      driver.FlushPending();
    }
    link.HangUp();
    EXPECT_EQ(Status(driver) & 0x0080, 0);
    EXPECT_EQ(WatchedForInput(driver), -1);
    const auto start = Clock::now();
    SendText(driver, Pattern(100000));
    // The whole block is reported as taken although it is dropped. A program that repeats a block
    // until everything is accepted would otherwise loop forever after a hang-up.
    EXPECT_EQ(SendBlock(driver, Pattern(3000)), 3000);
    driver.Drain(2s);
    // Less than the 2 seconds allowed to Drain, so it has to return early rather than run out its
    // time.
    EXPECT_LT(Clock::now() - start, 1s);
    // This is the idle status 0x6088 without the carrier bit 0x0080: room and an empty buffer are
    // still reported.
    EXPECT_EQ(Status(driver), 0x6008);
    EXPECT_EQ(ReceiveChar(driver), 0x8000);
  }
}

TEST(FossilDriver, HangUpNoticedWhileSending) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  // Unlike the test above, no status request comes between the hang-up and the sends, so the
  // driver has to find the loss through its own write.
  link.HangUp();
  const auto start = Clock::now();
  SendText(driver, Pattern(10000));  // the full buffer's write meets the closed socket
  EXPECT_LT(Clock::now() - start, 1s);
  FossilRegisters r = Request(0x01, 'x');
  driver.Interrupt(r);
  EXPECT_EQ(r.ax & 0x0080, 0);
}

TEST(FossilDriver, DropCarrierEndsAWaitingSend) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  const std::string chunk = Pattern(4096);
  // Fills both the socket and the driver's buffer; a result of 0 means the next single character
  // has to wait.
  while (SendBlock(driver, chunk) != 0) {
  }
  int hook_calls = 0;
  // The hook runs inside the wait of SendChar, so this drops the carrier from within the blocked
  // call. The count must stop at 3, which shows that the wait ends right after the drop.
  driver.SetWaitHook([&] {
    if (++hook_calls == 3) driver.DropCarrier();
  });
  const auto start = Clock::now();
  SendChar(driver, 'x');
  EXPECT_EQ(hook_calls, 3);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(Status(driver) & 0x0080, 0);
  EXPECT_EQ(WatchedForInput(driver), -1);
}

TEST(FossilDriver, CallerWhoReadsNothingForTheStallLimitIsALostCarrier) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  driver.SetStallLimit(300ms);
  const std::string chunk = Pattern(4096);
  while (SendBlock(driver, chunk) != 0) {
  }
  const auto start = Clock::now();
  SendChar(driver, 'x');
  const auto waited = Clock::now() - start;
  // The lower bound matters as much as the upper one: a slow caller must not be cut off before the
  // limit.
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 2s);
  EXPECT_EQ(Status(driver) & 0x0080, 0);
  // 02h with nothing on its way gives up after the same limit.
  SocketLink quiet;
  FossilDriver listener(MapLookup({{"VANTO_PORT0", quiet.Fd()}}));
  ASSERT_EQ(Init(listener).ax, 0x1954);
  listener.SetStallLimit(200ms);
  EXPECT_EQ(ReceiveChar(listener), 0x8000);
  // A silent caller keeps the carrier, unlike one who stops reading: only the blocked send counts
  // as a hang-up.
  EXPECT_EQ(Status(listener) & 0x0080, 0x0080);
}

TEST(FossilDriver, WhatIsSentAfterDeinitAndAtTheEndStillReachesTheCaller) {
  SocketLink link;
  // Read before Init, so that any flags the driver changes for its own use can be compared after
  // deinit and after its destruction.
  const int flags_before = fcntl(link.door, F_GETFL);
  {
    FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}}));
    ASSERT_EQ(Init(driver).ax, 0x1954);
    SendText(driver, "bye");
    FossilRegisters deinit = Request(0x05);
    driver.Interrupt(deinit);
    EXPECT_EQ(ReadPeer(link.caller, 3), "bye");
    // Sent with the port already deinitialised; the caller has to get it by the time the driver's
    // scope ends.
    SendBlock(driver, "\x1B[2J");
    EXPECT_EQ(fcntl(link.door, F_GETFL), flags_before);
  }
  EXPECT_EQ(ReadPeer(link.caller, 4), "\x1B[2J");
  EXPECT_EQ(fcntl(link.door, F_GETFL), flags_before);
  EXPECT_NE(fcntl(link.door, F_GETFD), -1);  // the BBS's descriptor stays open
}

TEST(FossilDriver, TelnetNegotiatesAndCarriesTheCallersBytes) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Telnet()}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  const std::string offer = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00\xFF\xFD\x03"s;
  EXPECT_EQ(ReadPeer(link.caller, offer.size()), offer);
  // The client agrees, asks for terminal type and window size, and types.
  WritePeer(link.caller, "\xFF\xFD\x01\xFF\xFD\x18" "a\r\0" "\xFF\xFB\x1F" "\xFF\xFF"
                         "\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0" "\r\n"s);
  // Commands are taken out and the data is reduced: 'a' stays, CR NUL becomes CR, the doubled 0xFF
  // becomes one, the window size block vanishes and CR LF becomes CR. That leaves four bytes.
  EXPECT_EQ(ReceiveAll(driver, 4, 2s), "a\r\xFF\r");
  EXPECT_FALSE(driver.DataWaiting());
  // The two requests the driver did not offer are refused. These being the next six bytes also
  // shows that the client's agreement got no reply.
  EXPECT_EQ(ReadPeer(link.caller, 6), "\xFF\xFC\x18\xFF\xFE\x1F");
  SendText(driver, "x\xFFy");
  driver.FlushPending();
  // A data byte 0xFF is doubled on the way out, since a single one would start a telnet command.
  EXPECT_EQ(ReadPeer(link.caller, 4), "x\xFF\xFFy");
}

TEST(FossilDriver, Utf8CharsetConvertsBothWays) {
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet);
    SocketLink link;
    FossilDriver driver(MapLookup({{"VANTO_PORT0", telnet ? link.Telnet() : link.Fd()},
                                   {"VANTO_CHARSET0", "utf8"}}));
    ASSERT_EQ(Init(driver).ax, 0x1954);
    // Takes the 15 bytes of the opening offer off the socket, so that the comparison below starts
    // with the text.
    if (telnet) ReadPeer(link.caller, 15);
    // The buffer counts the door's bytes, before they become three bytes each.
    const std::string shades(FossilDriver::kTransmitBufferSize, '\xB0');
    EXPECT_EQ(SendBlock(driver, shades), FossilDriver::kTransmitBufferSize);
    SendText(driver, "\x1B[1mA\xDB\xFF");
    driver.FlushPending();
    std::string expected;
    for (size_t i = 0; i < shades.size(); ++i) expected += "\u2591";
    // Escape sequences and ASCII pass unchanged. 0xFF becomes a no-break space, whose UTF-8 form
    // has no 0xFF to double, so one expected string serves both channel kinds.
    expected += "\x1B[1mA\u2588\u00A0";
    EXPECT_EQ(ReadPeer(link.caller, expected.size()), expected);
    // é split by a telnet command (or arriving in two reads), € with no CP437 byte.
    WritePeer(link.caller,
              telnet ? "\xC3\xFF\xF1\xA9\xE2\x82\xAC\x1B[A" : "\xC3\xA9\xE2\x82\xAC\x1B[A");
    // The two bytes of é join into 0x82 and € yields nothing, so four bytes remain of the input.
    EXPECT_EQ(ReceiveAll(driver, 4, 2s), "\x82\x1B[A");
  }
}

TEST(FossilDriver, DefaultCharsetLeavesBytesAsTheyStand) {
  SocketLink link;
  FossilDriver driver(MapLookup({{"VANTO_PORT0", link.Fd()}, {"VANTO_CHARSET0", "cp437"}}));
  ASSERT_EQ(Init(driver).ax, 0x1954);
  SendText(driver, "\xB0\xDB");
  driver.FlushPending();
  EXPECT_EQ(ReadPeer(link.caller, 2), "\xB0\xDB");
  // The same two bytes that become 0x82 under utf8 must arrive here as two separate bytes.
  WritePeer(link.caller, "\xC3\xA9");
  EXPECT_EQ(ReceiveAll(driver, 2), "\xC3\xA9");
}

// A DOOR32.SYS in a scratch directory that is the current directory while it lives, as
// the BBS leaves it for the door.
class Door32Directory {
 public:
  Door32Directory() : before_(std::filesystem::current_path()) { std::filesystem::current_path(temp_.path()); }
  ~Door32Directory() { std::filesystem::current_path(before_); }
  void Write(const std::string& name, const std::string& contents) const {
    WriteText(temp_.path() / name, contents);
  }
  std::string Path() const { return temp_.path().string(); }

 private:
  TempDir temp_;
  std::filesystem::path before_;
};

TEST(FossilDriver, Door32SysGivesATelnetOrASerialLineOnTheDescriptorItNames) {
  for (const char* kind : {"2", "1"}) {
    SCOPED_TRACE(kind);
    Door32Directory directory;
    SocketLink link;
    directory.Write("DOOR32.SYS", std::string(kind) + "\r\n" + std::to_string(link.door) +
                                      "\r\nThe BBS\r\n1\r\nCaller\r\n");
    FossilDriver driver(MapLookup({{"VANTO_PORT0", "door32:DOOR32.SYS"}}));
    ASSERT_EQ(Init(driver).ax, 0x1954) << driver.OpenFailure();
    EXPECT_EQ(Status(driver) & 0x0080, 0x0080);
    EXPECT_EQ(WatchedForInput(driver), link.door);
    SendText(driver, "x\xFFy");
    driver.FlushPending();
    if (std::string(kind) == "2") {
      // The telnet offer first, then 0xFF doubled.
      EXPECT_EQ(ReadPeer(link.caller, 19), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00\xFF\xFD\x03x\xFF\xFFy"s);
    } else {
      EXPECT_EQ(ReadPeer(link.caller, 3), "x\xFFy");
    }
    EXPECT_FALSE(driver.UsesStandardIo());
  }
}

TEST(FossilDriver, Door32SysOfALocalCallOpensWithoutCarrier) {
  Door32Directory directory;
  directory.Write("door32.sys", "0\r\n0\r\n");
  FossilDriver driver(MapLookup({{"VANTO_PORT0", "door32:door32.sys"}}));
  ASSERT_EQ(Init(driver).ax, 0x1954) << driver.OpenFailure();
  EXPECT_TRUE(driver.Open());
  FossilRegisters line = Request(0x00, 0x03);
  driver.Interrupt(line);
  EXPECT_EQ(Status(driver), 0x6008);  // room, empty, no carrier
  EXPECT_FALSE(driver.CarrierReported());
  EXPECT_EQ(WatchedForInput(driver), -1);
  std::chrono::milliseconds remaining{};
  EXPECT_FALSE(driver.CheckDeadline(remaining));
  const auto start = Clock::now();
  SendText(driver, Pattern(10000));
  EXPECT_EQ(SendBlock(driver, "abc"), 3);
  EXPECT_EQ(ReceiveChar(driver), 0x8000);
  FossilRegisters deinit = Request(0x05);
  driver.Interrupt(deinit);
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST(FossilDriver, Door32SysThatGivesNoLineSaysWhichFileLineAndWhy) {
  Door32Directory directory;
  directory.Write("BAD.SYS", "2\r\nabc\r\n");
  directory.Write("CLOSED.SYS", "2\r\n987654\r\n");
  directory.Write("HUGE.SYS", "1\r\n4294967296\r\n");
  std::filesystem::create_directory(directory.Path() + "/DIR.SYS");
  const int read_only = open("/dev/null", O_RDONLY);
  directory.Write("READONLY.SYS", "1\n" + std::to_string(read_only) + "\n");
  const std::string where = " (current directory " + directory.Path() + ")";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"door32:DOOR32.SYS",
       "VANTO_PORT0=door32:DOOR32.SYS: DOOR32.SYS cannot be read: No such file or directory" + where},
      {"door32:DIR.SYS", "VANTO_PORT0=door32:DIR.SYS: DIR.SYS cannot be read: a directory" + where},
      {"door32:BAD.SYS", "VANTO_PORT0=door32:BAD.SYS: BAD.SYS line 2: \"abc\" is not a handle number"},
      {"door32:CLOSED.SYS",
       "VANTO_PORT0=door32:CLOSED.SYS: CLOSED.SYS line 2: descriptor 987654: Bad file descriptor"},
      {"door32:READONLY.SYS", "VANTO_PORT0=door32:READONLY.SYS: READONLY.SYS line 2: descriptor " +
                                  std::to_string(read_only) + ": not open for reading and writing"},
      {"door32:HUGE.SYS", "VANTO_PORT0=door32:HUGE.SYS: HUGE.SYS line 2: 4294967296 is not a descriptor"},
      {"door32:", "VANTO_PORT0=door32:: not a path, stdio, fd:<k>, telnet:<k> or door32:<path>"},
  };
  for (const auto& [value, failure] : cases) {
    SCOPED_TRACE(value);
    FossilDriver driver(MapLookup({{"VANTO_PORT0", value}}));
    EXPECT_EQ(Init(driver).ax, 0);
    EXPECT_FALSE(driver.Open());
    EXPECT_EQ(driver.OpenFailure(), failure);
  }
  close(read_only);
}

}  // namespace
}  // namespace vanto::testing
