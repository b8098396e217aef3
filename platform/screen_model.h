// The 80 x 25 local screen: cells of a CP437 byte and an attribute, a cursor and a
// current attribute, with teletype output. Pure: no I/O, so it is tested and fuzzed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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
// every other byte is a glyph; past column 80 wraps, LF on row 25 scrolls.
void ScreenWrite(ScreenModel& screen, std::string_view bytes);
// A position outside the screen is ignored.
void ScreenGotoXY(ScreenModel& screen, int column, int row);
void ScreenClear(ScreenModel& screen, uint8_t attribute);  // cursor to 1,1
void ScreenClearEol(ScreenModel& screen);                   // current attribute
// The text of one row (1-based) as CP437 bytes, for tests and messages.
std::string_view ScreenRowText(const ScreenModel& screen, int row, char* buffer80);

}  // namespace vanto
