/*
 * Checks the console helpers against in-memory platforms that record what they are asked: file
 * probes by opening, cursor shape, waits, character width, the ANSI driver check, time slices, and
 * the BIOS clear and cursor moves. Each test builds its own platform and, where the helper needs
 * one, a Terminal over it, calls the helper, then reads the platform's counters, screen or request
 * lists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/dos_file.h"
#include "terminal/console_utilities.h"
#include "terminal/recording_platform.h"

namespace vanto {
namespace {

using testing::FakePlatform;
using testing::RecordingPlatform;
using testing::ScratchDirectory;

// A name exists only if it opens for both reading and writing, so the 0444 file and the bare
// directory count as missing. A directory is found through the NUL device inside it. The empty
// name is refused before any open.
TEST(FileExists, OpenForReadAndWrite) {
  ScratchDirectory dir;
  dir.Write("PLAIN.TXT", "x");
  dir.Write("LOCKED.TXT", "x");
  ASSERT_EQ(::chmod(dir.File("LOCKED.TXT").c_str(), 0444), 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("DESCRIPT")));
  const struct {
    std::string name;
    bool exists;
  } cases[] = {
      {"", false},
      {dir.File("PLAIN.TXT"), true},
      {dir.path() + "\\plain.txt", true},
      {dir.File("MISSING.TXT"), false},
      {dir.File("LOCKED.TXT"), false},
      {dir.File("DESCRIPT"), false},
      {dir.path() + "\\DESCRIPT\\NUL", true},
      {dir.path() + "\\NODIR\\NUL", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform platform;
    EXPECT_EQ(FileExists(platform, c.name), c.exists);
    EXPECT_EQ(platform.opens, c.name.empty() ? 0 : 1);
    // A successful open is closed again.
    EXPECT_EQ(platform.closes, c.exists ? 1 : 0);
  }
}

TEST(CursorShape, SavedHiddenRestored) {
  FakePlatform platform;
  Terminal term{platform};
  platform.cursor_shape = 0x0607;
  // Nothing has been saved yet, so the restore overwrites 0x0607 with the initial 0.
  RestoreCursor(term);  // before any hide: the shape 0
  EXPECT_EQ(platform.cursor_shape, 0x0000);

  platform.cursor_shape = 0x0607;
  HideCursor(term);
  EXPECT_EQ(term.SavedCursorShape, 0x0607);
  EXPECT_EQ(platform.cursor_shape, 0xFFFF);
  RestoreCursor(term);
  EXPECT_EQ(platform.cursor_shape, 0x0607);
}

TEST(WaitMs, MicrosecondsAsk) {
  FakePlatform platform;
  Terminal term{platform};
  WaitMs(term, 5);
  WaitMs(term, 1000);
  // The largest 16-bit wait gives 65535 * 1000 = 65535000 microseconds, which needs 32-bit
  // arithmetic; a wait of 0 is still passed on.
  WaitMs(term, 65535);
  WaitMs(term, 0);
  EXPECT_EQ(platform.waits_us, (std::vector<uint32_t>{5000, 1000000, 65535000, 0}));
}

TEST(ConsoleServices, WidthAnsiCheckAndTimeSlice) {
  FakePlatform platform;
  Terminal term{platform};
  SetCharWidth(term, 8);
  SetCharWidth(term, 9);
  EXPECT_EQ(platform.char_widths, (std::vector<uint8_t>{8, 9}));

  // Only AL = 0xFF means present: 0x01 and 0xFE guard against a plain nonzero test.
  const struct {
    uint8_t al;
    bool present;
  } checks[] = {{0xFF, true}, {0x00, false}, {0xFE, false}, {0x01, false}};
  for (const auto& c : checks) {
    SCOPED_TRACE(int{c.al});
    platform.ansi_check_al = c.al;
    EXPECT_EQ(AnsiDriverPresent(term), c.present);
  }

  ReleaseTimeSlice(term);
  ReleaseTimeSlice(term);
  EXPECT_EQ(platform.time_slices, 2u);
  EXPECT_TRUE(platform.fossil.requests.empty());
}

TEST(BiosScreen, ClearAndGoto) {
  FakePlatform platform;
  Terminal term{platform};
  // Both the current attribute and the cells start away from 0x07, so the clear must set grey on
  // black itself.
  platform.screen.attribute = 0x4F;
  for (auto& row : platform.screen.cells)
    for (auto& cell : row) cell = ScreenCell{'#', 0x1E};
  platform.screen.cursor_column = 40;
  platform.screen.cursor_row = 20;
  BiosClearScreen(term);
  for (const auto& row : platform.screen.cells)
    for (const auto& cell : row) ASSERT_EQ(cell, (ScreenCell{' ', 0x07}));
  EXPECT_EQ(platform.screen.cursor_column, 1);
  EXPECT_EQ(platform.screen.cursor_row, 1);

  BiosGotoXY(term, 10, 5);
  EXPECT_EQ(platform.screen.cursor_column, 10);
  EXPECT_EQ(platform.screen.cursor_row, 5);
  // Coordinates count from 1, making 80, 25 the bottom right corner.
  BiosGotoXY(term, 80, 25);
  EXPECT_EQ(platform.screen.cursor_column, 80);
  EXPECT_EQ(platform.screen.cursor_row, 25);
}

}  // namespace
}  // namespace vanto
