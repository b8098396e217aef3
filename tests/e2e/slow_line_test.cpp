// A caller on a slow line: request 19h takes 8 bytes at a time and the line carries
// them only while the door waits, with keys sent during the intro and after the first
// screen. Every byte arrives whole and in order, so the caller's terminal (libvterm)
// ends on the screen the sysop has, cell for cell; fewer frames cross the line than
// on a fast one, and the door ends where a fast caller's would.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "door/screen_preparation.h"
#include "door/selection_fixture.h"
#include "e2e/cp437_glyphs.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"
#include "e2e/virtual_terminal.h"
#include "terminal/caller_line.h"

namespace vanto::e2e {
namespace {

using testing::FakePlatform;
using testing::InputChunk;
using testing::LoopEnd;
using testing::SelectionDoor;

struct Outcome {
  std::string sent;
  vanto::ScreenModel local;
  SelectionState selection;
};

Outcome RunCaller(bool slow) {
  FakePlatform platform;
  SelectionDoor s(platform);
  for (uint16_t g = 1; g <= 4; ++g) {
    s.AddGroup(g, "Group " + std::to_string(g));
    for (int a = 1; a <= 6; ++a)
      s.AddArea(static_cast<uint16_t>(g * 10 + a), "Area " + std::to_string(g) + "." + std::to_string(a),
                static_cast<uint8_t>(g));
  }
  s.Select(1);
  if (slow) {
    platform.fossil.block_limit = 8;
    platform.fossil.drains_at_waits = true;
  }
  // Keys typed during the intro wait for the selection screen.
  for (char c : std::string("\x1B[B\x1B[B\x1B[C")) platform.fossil.received.push_back(static_cast<uint8_t>(c));
  PrepareScreen(s.door);
  EXPECT_EQ(s.Run({{"\x1B[B\x1B[B\x1B[B", ""}, {"\x1B[D\x1B[A", ""}, {"\x1B[C\x1B[B", ""}}),
            LoopEnd::InputExhausted);
  // The line goes on carrying what is left.
  for (int pass = 0; pass < 1000 && !(s.door.term.caller.queue.empty() &&
                                      s.door.term.caller.sent.frame == s.door.term.caller.next);
       ++pass) {
    platform.fossil.transmit_empty = true;
    PresentFrame(s.door.term, false);
  }
  return {platform.fossil.sent, platform.screen, s.door.selection};
}

// Every ESC on the line begins a whole sequence: "[", parameters, a final byte.
std::string TornSequence(const std::string& line) {
  for (size_t at = line.find('\x1B'); at != std::string::npos; at = line.find('\x1B', at + 1)) {
    size_t end = at + 1;
    if (end >= line.size() || line[end] != '[') return Escaped(line.substr(at, 12));
    ++end;
    while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                 line[end] == ';' || line[end] == '?'))
      ++end;
    if (end >= line.size() || std::string("HmJKlh").find(line[end]) == std::string::npos)
      return Escaped(line.substr(at, end - at + 1));
  }
  return "";
}

TEST(SlowLine, NothingTornOrLostAndThePictureEndsRight) {
  const Outcome fast = RunCaller(false);
  const Outcome slow = RunCaller(true);
  EXPECT_EQ(TornSequence(slow.sent), "");
  EXPECT_EQ(slow.local.cells, fast.local.cells);
  EXPECT_EQ(slow.selection.SelectedGroup, fast.selection.SelectedGroup);
  EXPECT_EQ(slow.selection.SelectedArea, fast.selection.SelectedArea);
  // Frames the slow line could not carry were dropped for later ones.
  EXPECT_LT(slow.sent.size(), fast.sent.size());

  VirtualTerminal vt(kScreenRows, kScreenColumns, ByteEncoding::Cp437);
  vt.Feed("the BBS's own screen\r\n\x1B[1;31;44mbefore the door");
  vt.Feed(slow.sent);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      const vanto::ScreenCell& want = slow.local.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
      const e2e::ScreenCell got = vt.CellAt(row, col);
      ASSERT_EQ(got.glyph, Utf8(Cp437Glyph(ShownByte(want.character)))) << row << "," << col;
      ASSERT_EQ(got.bg, (want.attribute >> 4) & 7) << row << "," << col;
      if (got.glyph != " ") {
        ASSERT_EQ(got.fg, want.attribute & 0x0F) << row << "," << col;
      }
    }
  }
  EXPECT_FALSE(vt.CursorVisible());
}

// The real door on a socket whose caller reads 32 bytes every 2 ms through 4 KiB
// buffers, with bursts of keys during the intro and after the first screen: no torn
// sequence, the screen of a caller who reads at once, the same area handed back.
TEST(SlowLine, ACallerWhoReadsSlowlyEndsWhereAFastOneDoes) {
  struct Ending {
    std::string screen, menu_command;
  };
  const auto visit = [](size_t read_bytes) -> Ending {
    E2eBbs fixture;
    fixture.bbs.file_groups = {{"General files"}, {"Games"}, {"Music"}};
    fixture.bbs.file_areas = {{"Uploads", {1}}, {"Doom", {2}}, {"Quake", {2}},
                              {"Heretic", {2}}, {"Mods", {3}}};
    SessionOptions options;
    options.caller_read_bytes = read_bytes;
    DoorSession door(fixture.bbs, options);
    door.SendCaller("\x1B[B\x1B[B\x1B[A");
    EXPECT_TRUE(WaitForCallersFrame(door, "Heretic")) << door.Dump();
    door.SendCaller("\x1B[C\x1B[B\x1B[B\x1B[A");
    EXPECT_TRUE(door.WaitUntil([&] {
      const auto [row, col] = door.Caller().Find("Quake");
      return row != 0 && door.Caller().CellAt(row, col).bg == 4 &&
             FirstDifference(door.Caller(), door.Sysop()).empty();
    })) << door.Dump();
    Ending ending{door.Caller().Screen(), ""};
    EXPECT_EQ(TornSequence(door.RawBytesReceived()), "");
    door.SendCaller("\r");
    EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
    ending.menu_command = MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2);
    return ending;
  };
  const Ending fast = visit(0);
  const Ending slow = visit(32);
  EXPECT_EQ(slow.screen, fast.screen);
  EXPECT_EQ(slow.menu_command, "FILEMENU /FG=2 /F=3");
  EXPECT_EQ(slow.menu_command, fast.menu_command);
}

}  // namespace
}  // namespace vanto::e2e
