// A telnet caller (telnet:<k>): the door opens the negotiation, answers a scripted
// client's requests once and its acknowledgements never, doubles 0xFF in the data it
// sends, and reads CR NUL as Enter.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

using namespace std::string_literals;  // the commands hold NUL bytes

// The commands as the caller's side records them: the bytes after each IAC.
const std::string kOpening = "\xFB\x01\xFB\x03\xFB\x00\xFD\x00\xFD\x03"s;  // WILL ECHO, SGA, BINARY; DO BINARY, SGA

TEST(ModesTelnet, NegotiationDoubledIacAndCrNul) {
  E2eBbs fixture;
  fixture.bbs.file_areas = {{"Uploads \xFF new", {1, 0, 0, 0}}};
  SessionOptions options;
  options.link = CallerLink::Telnet;
  DoorSession door(fixture.bbs, options);
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
  ASSERT_TRUE(door.WaitUntil([&] { return door.TelnetCommands().size() >= kOpening.size(); }));
  EXPECT_EQ(door.TelnetCommands(), kOpening);

  // The area name's 0xFF is doubled on the line and one data byte for the caller.
  EXPECT_NE(door.RawBytesReceived().find("Uploads \xFF\xFF new"), std::string::npos);
  EXPECT_NE(door.CallerData().find("Uploads \xFF new"), std::string::npos);
  EXPECT_EQ(door.CallerData().find("\xFF\xFF"), std::string::npos);
  EXPECT_EQ(door.Caller().Text(4, 40, 13), "Uploads \xC2\xA0 new");

  // The client agrees to everything offered, asks for a terminal type and offers its
  // window size: the door refuses those two once and acknowledges nothing.
  door.SendCaller(
      "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFD\x00\xFF\xFB\x00\xFF\xFB\x03"
      "\xFF\xFD\x18\xFF\xFB\x1F"s);
  const std::string answered = kOpening + "\xFC\x18\xFE\x1F";
  EXPECT_TRUE(door.WaitUntil([&] { return door.TelnetCommands().size() >= answered.size(); }));
  door.Pump(milliseconds{200});
  EXPECT_EQ(door.TelnetCommands(), answered);

  // Enter, Enter as a telnet client sends it: the highlighted area is taken.
  door.SendCaller("\r\0\r\0"s);
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=1");
}

}  // namespace
}  // namespace vanto::e2e
