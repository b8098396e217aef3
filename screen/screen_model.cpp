/*
 * Keeps the picture of the local screen: output bytes, blanks and scrolls change the cells of one
 * ScreenModel, and two such models are compared to find the runs to redraw. Rows and columns count
 * from 1 and become array indexes only where a cell is reached. Teletype output does not check the
 * cursor first; it relies on the moves here, which keep it within the 80 columns and 25 rows.
 * Clearing and scrolling both blank through ScreenBlank, which does the clipping.
 */
#include "screen/screen_model.h"

#include <algorithm>
#include <cstddef>

namespace vanto {
namespace {

// Nothing is checked here: a row or column of 0 would wrap to a huge index, so callers pass only
// positions on the screen.
ScreenCell& CellAt(ScreenModel& screen, int row, int column) {
  return screen.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

// LF: down one row; on the last row the picture scrolls and the cursor stays.
void LineFeed(ScreenModel& screen) {
  if (screen.cursor_row < kScreenRows) {
    ++screen.cursor_row;
  } else {
    ScreenScrollUp(screen, screen.attribute);
  }
}

}  // namespace

void ScreenWrite(ScreenModel& screen, std::string_view bytes) {
  for (char c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    switch (byte) {
      case '\r':
        screen.cursor_column = 1;
        break;
      case '\n':
        LineFeed(screen);
        break;
      case '\b':
        if (screen.cursor_column > 1) --screen.cursor_column;
        break;
      case '\a':
        ++screen.bells;
        break;
      default:
        // The glyph is stored before the cursor moves, so a byte written at column 80 of row 25
        // scrolls up with its row and ends on row 24.
        CellAt(screen, screen.cursor_row, screen.cursor_column) = {byte, screen.attribute};
        if (screen.cursor_column < kScreenColumns) {
          ++screen.cursor_column;
        } else {
          screen.cursor_column = 1;
          LineFeed(screen);
        }
        break;
    }
  }
}

void ScreenGotoXY(ScreenModel& screen, int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  screen.cursor_column = static_cast<uint8_t>(column);
  screen.cursor_row = static_cast<uint8_t>(row);
}

void ScreenClear(ScreenModel& screen, uint8_t attribute) {
  for (int row = 1; row <= kScreenRows; ++row) ScreenBlank(screen, row, 1, kScreenColumns, attribute);
  screen.cursor_column = 1;
  screen.cursor_row = 1;
}

void ScreenClearEol(ScreenModel& screen) {
  ScreenBlank(screen, screen.cursor_row, screen.cursor_column, kScreenColumns, screen.attribute);
}

void ScreenBlank(ScreenModel& screen, int row, int first, int last, uint8_t attribute) {
  if (row < 1 || row > kScreenRows) return;
  // Clipping makes a range that misses the screen, such as first 81, an empty loop.
  first = std::max(first, 1);
  last = std::min(last, kScreenColumns);
  for (int column = first; column <= last; ++column) CellAt(screen, row, column) = {' ', attribute};
}

void ScreenScrollUp(ScreenModel& screen, uint8_t attribute) {
  std::move(screen.cells.begin() + 1, screen.cells.end(), screen.cells.begin());
  ScreenBlank(screen, kScreenRows, 1, kScreenColumns, attribute);
}

std::string_view ScreenRowText(const ScreenModel& screen, int row, char* buffer80) {
  if (row < 1 || row > kScreenRows) return {};
  const auto& cells = screen.cells[static_cast<size_t>(row - 1)];
  for (size_t i = 0; i < cells.size(); ++i) buffer80[i] = static_cast<char>(cells[i].character);
  // The view points into buffer80, which needs room for 80 bytes and must outlive it; no NUL is
  // added.
  return {buffer80, cells.size()};
}

std::vector<ScreenSpan> ScreenDiff(const ScreenModel& last, const ScreenModel& next) {
  std::vector<ScreenSpan> spans;
  for (size_t row = 0; row < last.cells.size(); ++row) {
    const auto& before = last.cells[row];
    const auto& after = next.cells[row];
    size_t column = 0;
    while (column < before.size()) {
      if (before[column] == after[column]) {
        ++column;
        continue;
      }
      // Columns 3, 4 and 6 changed give two spans, column 3 length 2 and column 6 length 1,
      // because one equal cell ends a run.
      size_t end = column + 1;
      while (end < before.size() && !(before[end] == after[end])) ++end;
      spans.push_back({static_cast<uint8_t>(row + 1), static_cast<uint8_t>(column + 1),
                       static_cast<uint8_t>(end - column)});
      column = end;
    }
  }
  return spans;
}

}  // namespace vanto
