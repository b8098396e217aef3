// Every way a BBS can hand the door its caller carries the same selection screen and
// the same keys.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

struct LinkCase {
  const char* name;
  CallerLink link;
  std::string keys;
};

TEST(CallerLinks, EveryLinkShowsThePanesAndTakesTheKeys) {
  // The explicit length 4 keeps both NULs, since building the string from the bare literal would
  // end it at the first one. The bytes FF F1 are a telnet no-operation command, which must not
  // reach the door as keys or part the two Escapes.
  const std::vector<LinkCase> cases = {
      {"inherited socket", CallerLink::Socket, "\x1B\x1B"},
      {"pty", CallerLink::Pty, "\x1B\x1B"},
      {"standard I/O", CallerLink::Stdio, "\x1B\x1B"},
      {"telnet", CallerLink::Telnet, "\x1B\x1B"},
      {"telnet, Enter sent as CR NUL", CallerLink::Telnet, std::string("\r\0\r\0", 4)},
      {"telnet, a command between the keys", CallerLink::Telnet, "\x1B\xFF\xF1\x1B"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    SessionOptions options;
    options.link = c.link;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    EXPECT_EQ(door.Caller().Find("General files"), std::make_pair(4, 2));
    EXPECT_EQ(door.Caller().CellAt(4, 2).bg, 4);
    door.SendCaller(c.keys);
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    testing::Bytes menu = testing::ReadBytes(fixture.bbs.NodeMenu());
    // Two Escapes and two Enters are expected to hand back the same first group and first area, so
    // one command serves all cases.
    EXPECT_EQ(MenuCommand(menu, 2), "FILEMENU /FG=1 /F=1");
  }
}

}  // namespace
}  // namespace vanto::e2e
