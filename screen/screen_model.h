// The 80 x 25 local screen: cells of a CP437 byte and an attribute, a cursor and a
// current attribute, with teletype output. Pure: no I/O, so it is tested and fuzzed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vanto {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const ScreenCell&) const = default;
};

struct ScreenModel {
  std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells{};
  uint8_t cursor_column = 1;  // from 1
  uint8_t cursor_row = 1;     // from 1
  uint8_t attribute = 0x07;
  uint32_t bells = 0;         // BEL bytes seen; the console rings the host bell for each
  bool operator==(const ScreenModel&) const = default;
};

// Teletype output at the cursor in the current attribute: CR, LF, BS and BEL act,
// every other byte is a glyph. As on the PC's direct-video console the cursor wraps
// as soon as column 80 is written, and a wrap or LF on row 25 scrolls the screen up.
void ScreenWrite(ScreenModel& screen, std::string_view bytes);
// A position outside the screen is ignored.
void ScreenGotoXY(ScreenModel& screen, int column, int row);
// Every cell blank in attribute, cursor to 1,1; the current attribute is not changed.
void ScreenClear(ScreenModel& screen, uint8_t attribute);
void ScreenClearEol(ScreenModel& screen);  // current attribute, cursor stays
// Blanks columns first..last (from 1, inclusive) of a row in attribute.
void ScreenBlank(ScreenModel& screen, int row, int first, int last, uint8_t attribute);
// Moves rows 2..25 up one row and blanks row 25 in attribute.
void ScreenScrollUp(ScreenModel& screen, uint8_t attribute);
// The text of one row (1-based) as CP437 bytes, for tests and messages; empty for a
// row outside the screen.
std::string_view ScreenRowText(const ScreenModel& screen, int row, char* buffer80);

// A run of cells of one row that differ between two screens (row, column from 1).
struct ScreenSpan {
  uint8_t row = 1;
  uint8_t column = 1;
  uint8_t length = 0;
  bool operator==(const ScreenSpan&) const = default;
};

// The cells that must be sent to turn the picture of last into next, as runs that
// begin and end with a changed cell; the cursor is not part of it.
std::vector<ScreenSpan> ScreenDiff(const ScreenModel& last, const ScreenModel& next);

}  // namespace vanto
