// The caller's screen in the sysop's colours. With the installed examples (layout,
// colours, backdrop, descriptions) and an index for the statistics line, every cell of
// the caller's screen has the glyph and colours of the same cell on the sysop's console
// (the two status rows aside), after the start and after each of several moves, for a
// CP437 and a UTF-8 caller. The caller's terminal reports its default colours as none
// of the 16, as a terminal with a light background would show them, so a cell the door
// left in them stands out; and the line holds no SGR 2, which libvterm does not keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;

// Eight groups, the first three with areas (the examples describe groups 1, 3 and 8 and
// areas 1 and 3); the door's own files are the examples, as a new door has them.
void ExampleDoor(testing::RaInstallation& bbs) {
  bbs.file_groups = {{"Utilities"}, {"Communications"}, {"Games"},   {"Graphics & Art"},
                     {"Programming"}, {"Demoscene"},    {"Amiga"},   {"Internet Tools"}};
  bbs.file_areas.clear();
  for (uint16_t n = 1; n <= 24; ++n)
    bbs.file_areas.push_back({"Area " + std::to_string(n), {static_cast<uint16_t>(1 + n % 3)}});
  bbs.caller.FileGroup = 1;
  bbs.caller.FileArea = 3;
  bbs.modem_port = 1;  // the caller on FOSSIL port 0
  bbs.Write();
  for (const fs::directory_entry& entry : fs::directory_iterator(VANTO_SOURCE_DIR "/examples")) {
    if (entry.path().filename().string().starts_with(".")) continue;
    fs::copy(entry.path(), bbs.HomeDir() / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  testing::Bytes index;
  for (uint32_t n = 1; n <= bbs.file_areas.size(); ++n) {
    for (uint32_t value : {n * 3, n * 123456}) {
      for (int shift = 0; shift < 32; shift += 8) index.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  testing::WriteBytes(bbs.HomeDir() / "VANTO.IDX", index);
}

// The first cell of rows 1 to 23 where the two screens differ, or "" when none does:
// the glyph, the background, blink and, where a glyph shows, the foreground.
std::string FirstDifference(const VirtualTerminal& caller, const VirtualTerminal& sysop) {
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell a = caller.CellAt(row, col);
      const ScreenCell b = sysop.CellAt(row, col);
      if (a.glyph == b.glyph && a.bg == b.bg && a.blink == b.blink &&
          (a.glyph == " " || a.fg == b.fg))
        continue;
      return "row " + std::to_string(row) + " column " + std::to_string(col) + ": caller \"" +
             a.glyph + "\" " + std::to_string(a.fg) + " on " + std::to_string(a.bg) +
             (a.blink ? " blinking" : "") + ", sysop \"" + b.glyph + "\" " +
             std::to_string(b.fg) + " on " + std::to_string(b.bg) + (b.blink ? " blinking" : "");
    }
  }
  return "";
}

bool Highlighted(const VirtualTerminal& screen, const std::string& name) {
  const auto [row, col] = screen.Find(name);
  return row != 0 && screen.CellAt(row, col).fg == 15 && screen.CellAt(row, col).bg == 4;
}

struct Move {
  const char* name;
  std::string bytes;
  std::string highlighted;  // afterwards, on the caller's screen
};

const Move kMoves[] = {
    {"the start", "", "Utilities"},
    {"down to a group without a description", "\x1B[B", "Communications"},
    {"down to a described group", "\x1B[B", "Games"},
    {"up twice", "\x1B[A\x1B[A", "Utilities"},
    {"right: the areas, their description and statistics", "\x1B[C", "Area 3"},
    {"down", "\x1B[B", "Area 6"},
    {"page down", "\x1B[6~", "Area 24"},
    {"home", "\x1B[H", "Area 3"},
    {"left: the statistics line erased", "\x1B[D", "Utilities"},
    {"end", "\x1B[K", "Internet Tools"},
};

void CompareScreens(bool utf8) {
  E2eBbs fixture;
  ExampleDoor(fixture.bbs);
  SessionOptions options;
  options.caller_utf8 = utf8;
  options.write_installation = false;
  DoorSession door(fixture.bbs, options);
  door.Caller().ReportDefaultColoursAsUnknown();
  ASSERT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
  for (const Move& move : kMoves) {
    SCOPED_TRACE(move.name);
    door.SendCaller(move.bytes);
    ASSERT_TRUE(door.WaitUntil([&] { return Highlighted(door.Caller(), move.highlighted); }))
        << door.Dump();
    std::string difference;
    EXPECT_TRUE(door.WaitUntil([&] {
      difference = FirstDifference(door.Caller(), door.Sysop());
      return difference.empty();
    })) << difference
        << "\n"
        << door.Dump();
  }
  const std::vector<std::string> parameters = SgrParameters(door.CallerData());
  EXPECT_EQ(std::count(parameters.begin(), parameters.end(), "2"), 0);
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

TEST(CallerColours, ACp437CallerSeesTheSysopsScreen) { CompareScreens(false); }
TEST(CallerColours, AUtf8CallerSeesTheSysopsScreen) { CompareScreens(true); }

}  // namespace
}  // namespace vanto::e2e
