// A caller whose terminal speaks UTF-8 (VANTO_CHARSET<n>=utf8): the code page 437
// pictures and signs reach it as their Unicode glyphs, never as raw bytes.
#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

struct Utf8Case {
  const char* name;
  CallerLink link;
};

TEST(ModesUtf8, TheCallersTerminalShowsTheBoxAndTheSquare) {
  const std::vector<Utf8Case> cases = {
      {"inherited socket", CallerLink::Socket},
      {"telnet", CallerLink::Telnet},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    // A small frame below the panes as the backdrop, and a square in an area name.
    fixture.bbs.ans_text =
        "\x1B[2J\x1B[20;5H\xC9\xCD\xCD\xBB\x1B[21;5H\xBA\xFE\xFE\xBA\x1B[22;5H\xC8\xCD\xCD\xBC";
    fixture.bbs.file_areas = {{"\xFE Uploads", {1, 0, 0, 0}}};
    SessionOptions options;
    options.link = c.link;
    options.caller_utf8 = true;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "■ Uploads")) << door.Dump();
    for (Side side : {Side::Caller, Side::Sysop}) {
      SCOPED_TRACE(side == Side::Caller ? "caller" : "sysop");
      ASSERT_TRUE(door.WaitFor(side, "╚══╝")) << door.Dump();
      EXPECT_EQ(door.Screen(side).Find("╔══╗"), std::make_pair(20, 5));
      EXPECT_EQ(door.Screen(side).Find("║■■║"), std::make_pair(21, 5));
      EXPECT_EQ(door.Screen(side).Find("╚══╝"), std::make_pair(22, 5));
      EXPECT_EQ(door.Screen(side).Find("■ Uploads"), std::make_pair(4, 40));
    }
    // UTF-8 never holds 0xFE; the box corner ╔ is E2 95 94.
    EXPECT_EQ(door.RawBytesReceived().find('\xFE'), std::string::npos);
    EXPECT_NE(door.RawBytesReceived().find("\xE2\x95\x94\xE2\x95\x90"), std::string::npos);

    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  }
}

}  // namespace
}  // namespace vanto::e2e
