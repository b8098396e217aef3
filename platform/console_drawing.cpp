/*
 * Builds terminal output as strings, without writing any of it. The full and the differential
 * drawing share one path: hide the cursor, switch autowrap off, draw runs of cells, restore the
 * modes, then place the cursor and settle its visibility. A pen value passed from run to run keeps
 * repeated colour sequences out of the output.
 */
#include "platform/console_drawing.h"

#include <array>

#include "screen/colour_order.h"
#include "screen/cp437.h"

namespace vanto {
namespace {

// Outside 0 to 255, so the first cell drawn differs from it and sends its attribute.
constexpr int kUnknownAttribute = -1;

// While cells are drawn the cursor is hidden and autowrap is off, so a terminal
// narrower than 80 columns clips the rows instead of wrapping them over the next.
constexpr const char* kBeginCells = "\x1B[?7l";
constexpr const char* kEndCells = "\x1B[0m\x1B[?7h";
constexpr const char* kHideCursor = "\x1B[?25l";
constexpr const char* kShowCursor = "\x1B[?25h";

void MoveTo(std::string& out, int row, int column) {
  out += "\x1B[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

// Cells first..first+length-1 (from 1) of a row; pen is the attribute the terminal
// writes in, kUnknownAttribute when it is not known.
void DrawCells(std::string& out, const ScreenModel& screen, int row, int first, int length, int& pen) {
  MoveTo(out, row, first);
  const auto& cells = screen.cells[static_cast<size_t>(row - 1)];
  for (int column = first; column < first + length; ++column) {
    const ScreenCell cell = cells[static_cast<size_t>(column - 1)];
    if (cell.attribute != pen) {
      out += AttributeSequence(cell.attribute);
      pen = cell.attribute;
    }
    AppendUtf8(out, Cp437ToUnicode(cell.character));
  }
}

void PlaceCursor(std::string& out, const ScreenModel& screen) {
  MoveTo(out, screen.cursor_row, screen.cursor_column);
}

}  // namespace

std::string AttributeSequence(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string out = "\x1B[0;";
  if ((attribute & 0x80) != 0) out += "5;";
  // Attribute 9Fh has foreground 15, background 1 and the blink bit, which gives ESC[0;5;97;44m:
  // PC blue is 1, ANSI blue is 4.
  out += std::to_string(((foreground & 8) != 0 ? 90 : 30) + PcToAnsiColour(static_cast<uint8_t>(foreground)));
  out += ';';
  out += std::to_string(40 + PcToAnsiColour(static_cast<uint8_t>(background)));
  out += 'm';
  return out;
}

std::string DrawFullFrame(const ConsoleFrame& frame) {
  std::string out = kHideCursor;
  out += kBeginCells;
  // The reset comes before the clear because many terminals erase with the current background
  // colour.
  out += "\x1B[0m\x1B[2J";
  int pen = kUnknownAttribute;
  for (int row = 1; row <= kScreenRows; ++row) DrawCells(out, frame.screen, row, 1, kScreenColumns, pen);
  out += kEndCells;
  PlaceCursor(out, frame.screen);
  if (frame.cursor_visible) out += kShowCursor;
  return out;
}

std::string DrawFrameChanges(const ConsoleFrame& last, const ConsoleFrame& next) {
  std::string out;
  const std::vector<ScreenSpan> spans = ScreenDiff(last.screen, next.screen);
  if (!spans.empty()) {
    if (last.cursor_visible) out += kHideCursor;
    out += kBeginCells;
    // The last drawing ended with a reset, so its attribute cannot be assumed here.
    int pen = kUnknownAttribute;
    for (const ScreenSpan& span : spans) DrawCells(out, next.screen, span.row, span.column, span.length, pen);
    out += kEndCells;
  }
  const bool moved = next.screen.cursor_row != last.screen.cursor_row ||
                     next.screen.cursor_column != last.screen.cursor_column;
  if (!spans.empty() || moved) PlaceCursor(out, next.screen);
  // Drawing leaves the cursor hidden whatever it was before, so a visible one must be shown again
  // even when last and next agree. Without spans the terminal still has last's state.
  const bool was_visible = spans.empty() ? last.cursor_visible : false;
  if (next.cursor_visible != was_visible) out += next.cursor_visible ? kShowCursor : kHideCursor;
  // The counts are compared for inequality only: three rings since last still give one BEL.
  if (next.screen.bells != last.screen.bells) out += '\a';
  return out;
}

}  // namespace vanto
