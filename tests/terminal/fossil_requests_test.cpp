/*
 * Checks the requests the terminal code hands to the FOSSIL driver, register by register, using a
 * fake driver that logs them. Initialisation asks the driver whether it is there and then sets the
 * line; later sends, receives and status queries carry the port kept in the Terminal. The last
 * test covers the stop on a lost carrier, which leaves by throwing ProgramExit and makes no driver
 * request at all.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "support/fake_platform.h"
#include "terminal/fossil_requests.h"

namespace vanto {
namespace {

using testing::FakePlatform;

// Request 04h goes out first, with the port in DX, and request 00h follows only if the driver and
// the speed are accepted. The port is stored between those two checks: a missing driver leaves it
// at 0, while speed 2400 fails with port 1 already kept.
TEST(FossilInit, DriverAnswers) {
  const struct {
    const char* name;
    bool loaded;
    uint8_t highest_function;
    uint8_t port;
    uint16_t speed;
    bool result;
    // The accepted speeds differ only in the top three bits: 0x03, 0x23 and 0xE3 all end in 00011.
    int line_byte;  // AL of request 00h, -1 when none is issued
    uint8_t port_after;
  } cases[] = {
      {"no driver", false, 0x1B, 0, 19200, false, -1, 0},
      {"no driver port 1", false, 0x1B, 1, 19200, false, -1, 0},
      {"19200 on port 0", true, 0x1B, 0, 19200, true, 0x03, 0},
      {"38400 on port 1", true, 0x1B, 1, 38400, true, 0x23, 1},
      {"9600 on port 1", true, 0x1B, 1, 9600, true, 0xE3, 1},
      {"highest function below port", true, 2, 3, 19200, false, -1, 0},
      {"highest function equal to port", true, 3, 3, 19200, true, 0x03, 3},
      {"speed 2400", true, 0x1B, 1, 2400, false, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.fossil.loaded = c.loaded;
    platform.fossil.highest_function = c.highest_function;
    Terminal term{platform};
    EXPECT_EQ(FossilInit(term, c.port, c.speed), c.result);
    EXPECT_EQ(term.FossilPort, c.port_after);

    const auto& requests = platform.fossil.requests;
    ASSERT_EQ(requests.size(), c.line_byte < 0 ? 1u : 2u);
    EXPECT_EQ(requests[0].ax, 0x0400);
    EXPECT_EQ(requests[0].bx, 0);
    EXPECT_EQ(requests[0].dx, c.port);
    if (c.line_byte >= 0) {
      EXPECT_EQ(requests[1].ax, MakeWord(0x00, static_cast<uint8_t>(c.line_byte)));
      EXPECT_EQ(requests[1].dx, c.port);
    }
  }
}

TEST(FossilRequests, CarryPortAndRegisters) {
  FakePlatform platform;
  Terminal term{platform};
  ASSERT_TRUE(FossilInit(term, 1, 19200));
  // Drops the two requests of FossilInit, so the indexes below start at the first send.
  platform.fossil.requests.clear();
  platform.fossil.received = {0xE9};

  FossilSendChar(term, 0xFE);
  const uint8_t block[] = {0x1B, '[', 'K'};
  FossilSendBlock(term, block, 3);
  EXPECT_EQ(FossilReceiveChar(term), 0xE9);
  FossilDeinit(term);

  const auto& r = platform.fossil.requests;
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].ax, 0x01FE);
  EXPECT_EQ(r[1].ax, 0x1900);
  EXPECT_EQ(r[1].cx, 3);
  // The driver gets the caller's own buffer, not a copy, so the block must stay valid during the
  // request.
  EXPECT_EQ(r[1].es_di, block);
  EXPECT_EQ(r[2].ax, 0x0200);
  EXPECT_EQ(r[3].ax, 0x0500);
  for (const FossilRegisters& each : r) EXPECT_EQ(each.dx, 1);
  EXPECT_EQ(platform.fossil.sent, "\xFE\x1B[K");
}

// Carrier is bit 0x0080 and waiting data bit 0x0100 over a constant 0x4008: both together give
// 0x4008 + 0x80 + 0x100 = 0x4188.
TEST(FossilStatus, CarrierAndDataBits) {
  const struct {
    bool carrier;
    bool data;
    uint16_t status;
  } cases[] = {{true, false, 0x4088}, {false, true, 0x4108}, {true, true, 0x4188},
               {false, false, 0x4008}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.status);
    FakePlatform platform;
    platform.fossil.carrier = c.carrier;
    if (c.data) platform.fossil.received = {'x'};
    Terminal term{platform};
    // Set directly, without FossilInit, so the log holds status requests alone.
    term.FossilPort = 2;
    EXPECT_EQ(FossilStatus(term), c.status);
    EXPECT_EQ(FossilCarrier(term), c.carrier);
    EXPECT_EQ(FossilDataReady(term), c.data);
    // Each of the three helpers queries the driver afresh; no status is kept between calls.
    ASSERT_EQ(platform.fossil.requests.size(), 3u);
    for (const FossilRegisters& r : platform.fossil.requests) {
      EXPECT_EQ(r.ax, 0x0300);
      EXPECT_EQ(r.dx, 2);
    }
  }
}

// The message appears on the local screen in both modes, but the caller's frame takes its
// attribute 0x17 only when output goes to both sides; in local mode it stays at 0x07.
TEST(CarrierLossStop, GreyMessageWaitAndExitZero) {
  const struct {
    uint8_t mode;
    uint8_t caller_attribute;  // of the caller's frame, which is not sent: the line is gone
  } cases[] = {{kOutputBoth, 0x17}, {kOutputLocalOnly, 0x07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.mode});
    FakePlatform platform;
    platform.screen.attribute = 0x1E;
    platform.cursor_shape = 0xFFFF;
    Terminal term{platform, c.mode};
    // Starts at -1 so that a return without ProgramExit cannot pass for exit status 0.
    int status = -1;
    try {
      CarrierLossStop(term);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(term.caller.next.screen.attribute, c.caller_attribute);
    // No release of the driver, the cursor and the character width stay as they were.
    EXPECT_TRUE(platform.fossil.requests.empty());
    EXPECT_EQ(platform.cursor_shape, 0xFFFF);
    EXPECT_TRUE(platform.char_widths.empty());
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], "\xFE Error - Carrier lost");
    EXPECT_EQ(platform.Row(1).substr(0, 22), "\xFE Error - Carrier lost");
    EXPECT_EQ(platform.screen.cells[0][0].attribute, 0x17);
    // One wait of a second, 1000000 microseconds, leaves the message readable before the program
    // ends.
    EXPECT_EQ(platform.waits_us, std::vector<uint32_t>{1000000});
  }
}

}  // namespace
}  // namespace vanto
