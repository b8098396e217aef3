// The caller's line as a terminal reads it: the cursor hidden and the colours named
// before the first clear, the intro on black, only the cells that changed after a key,
// and a call that ends on a blank screen with the cursor back and the terminal's own
// colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

size_t Count(const std::string& bytes, std::string_view what) {
  size_t count = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++count;
  return count;
}

TEST(CallerLine, AWholeVisit) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(WaitForCallersFrame(door, "Uploads")) << door.Dump();
  const std::string& bytes = door.RawBytesReceived();
  // Hidden, named, cleared: the first bytes; and one clear for the whole intro.
  EXPECT_TRUE(bytes.starts_with("\x1B[?25l\x1B[0;37;40m\x1B[2J")) << Escaped(bytes.substr(0, 40));
  EXPECT_EQ(Count(bytes, "\x1B[2J"), 1u) << Escaped(bytes);
  EXPECT_FALSE(door.Caller().CursorVisible());
  // No faint or bright-colour SGR, nor one a DOS-era terminal does not know.
  for (const std::string& parameter : SgrParameters(bytes)) {
    SCOPED_TRACE(parameter);
    EXPECT_TRUE(parameter.size() == 1 || (parameter.size() == 2 && (parameter[0] == '3' || parameter[0] == '4')));
    EXPECT_NE(parameter, "2");
  }

  door.SendCaller("\x1B\x1B");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_TRUE(door.RawBytesReceived().ends_with(kEndOfCall)) << Escaped(door.RawBytesReceived());
  EXPECT_EQ(door.Caller().Screen(), std::string(24, '\n'));
  EXPECT_TRUE(door.Caller().CursorVisible());
  EXPECT_EQ(door.Caller().Cursor(), std::make_pair(1, 1));
  // Cleared in the terminal's own colours, whatever they are: on a light terminal the
  // BBS's next text stands on its own background.
  door.Caller().ReportDefaultColoursAsUnknown();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell cell = door.Caller().CellAt(row, col);
      ASSERT_TRUE(cell.fg == -1 && cell.bg == -1 && !cell.blink) << row << "," << col;
    }
  }
}

// A terminal whose own background is light never shows the intro on it: every cell
// the caller sees while the banner sweeps is on black.
TEST(CallerLine, TheIntroIsDrawnOnBlack) {
  E2eBbs fixture;
  DoorSession door(fixture.bbs);
  door.Caller().ReportDefaultColoursAsUnknown();
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Find("Vanto").first == 13; })) << door.Dump();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(door.Caller().CellAt(row, col).bg, 0) << row << "," << col;
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

// A move to the next group redraws both panes on the sysop's side; the caller's line
// carries only the cells that changed, and no clear.
TEST(CallerLine, AGroupChangeSendsOnlyWhatChanged) {
  E2eBbs fixture;
  fixture.bbs.file_groups = {{"General files"}, {"Games"}};
  fixture.bbs.file_areas = {
      {"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}}, {"Quake", {2, 0, 0, 0}}};
  DoorSession door(fixture.bbs);
  ASSERT_TRUE(WaitForCallersFrame(door, "Uploads")) << door.Dump();
  const size_t before = door.RawBytesReceived().size();
  door.SendCaller("\x1B[B");
  ASSERT_TRUE(WaitForCallersFrame(door, "Quake")) << door.Dump();
  const std::string move = door.RawBytesReceived().substr(before);
  EXPECT_EQ(move.find("\x1B[2J"), std::string::npos);
  // Two group lines of 40 cells and two area names, with their positions and colours.
  EXPECT_LT(move.size(), 160u) << Escaped(move);
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

}  // namespace
}  // namespace vanto::e2e
