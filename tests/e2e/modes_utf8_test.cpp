// A caller whose terminal speaks UTF-8 (VANTO_CHARSET<n>=utf8): the code page 437
// pictures and signs reach it as their Unicode glyphs, never as raw bytes, and the
// screen reads as a DOS ANSI driver would show it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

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

// The backdrop's arrows are control bytes to a terminal; a DOS screen shows them as
// glyphs. Light grey must not come out faint, and the BBS's next text must find the
// cursor at home after the door's last clear.
TEST(ModesUtf8, TheCallerSeesArrowsNormalGreyAndTheCursorHomeAtTheEnd) {
  const std::vector<Utf8Case> cases = {
      {"inherited socket", CallerLink::Socket},
      {"telnet", CallerLink::Telnet},
      {"standard I/O", CallerLink::Stdio},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    fixture.bbs.ans_text = "\x1B[2J\x1B[23;3H\x18\x19 move  \x11\x10 pane";
    fixture.bbs.file_groups = {{"General files"}, {"Archives"}};
    fixture.bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Old disks", {2, 0, 0, 0}}};
    SessionOptions options;
    options.link = c.link;
    options.caller_utf8 = true;
    DoorSession door(fixture.bbs, options);
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Archives")) << door.Dump();
    EXPECT_EQ(door.Caller().Find("↑↓ move  ◄► pane"), std::make_pair(23, 3)) << door.Dump();

    // One group has the highlight; the other is drawn in the normal light grey.
    const auto general = door.Caller().Find("General files");
    const auto archives = door.Caller().Find("Archives");
    ASSERT_NE(general.first, 0) << door.Dump();
    const ScreenCell first = door.Caller().CellAt(general.first, general.second);
    const ScreenCell second = door.Caller().CellAt(archives.first, archives.second);
    const ScreenCell& normal = first.bg == 4 ? second : first;
    EXPECT_EQ(std::make_pair(normal.fg, normal.bg), std::make_pair(7, 0));
    EXPECT_FALSE(normal.bold);
    // libvterm keeps no faint attribute, so the line itself must hold no SGR 2: normal
    // intensity comes from a reset.
    EXPECT_NE(door.CallerData().find("\x1B[0;37;40m"), std::string::npos);
    const std::vector<std::string> parameters = SgrParameters(door.CallerData());
    EXPECT_EQ(std::count(parameters.begin(), parameters.end(), "2"), 0);

    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    EXPECT_EQ(door.Caller().Screen().find_first_not_of('\n'), std::string::npos) << door.Dump();
    EXPECT_EQ(door.Caller().Cursor(), std::make_pair(1, 1));
  }
}

}  // namespace
}  // namespace vanto::e2e
