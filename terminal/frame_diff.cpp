#include "terminal/frame_diff.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "screen/charset_filter.h"
#include "terminal/caller_colours.h"

namespace vanto {
namespace {

using Row = std::array<ScreenCell, kScreenColumns>;

constexpr std::string_view kHideCursor = "\x1B[?25l";
constexpr std::string_view kShowCursor = "\x1B[?25h";
constexpr std::string_view kClearScreen = "\x1B[2J";
constexpr std::string_view kEraseToEnd = "\x1B[K";
// A frame rings the bells rung since the last one; more than a few at once is noise.
constexpr uint32_t kMostBells = 4;

const ScreenCell& At(const Row& row, int column) { return row[static_cast<size_t>(column - 1)]; }

constexpr uint8_t kBackgroundAndBlink = 0xF0;
constexpr uint8_t kBlink = 0x80;

bool Blank(const ScreenCell& cell, CallerCharset charset) {
  return ShownByte(cell.character, charset) == ' ';
}

// Two cells look alike on the caller's terminal; a blank shows no foreground.
bool Alike(const ScreenCell& a, const ScreenCell& b, CallerCharset charset) {
  if (Blank(a, charset) && Blank(b, charset))
    return (a.attribute & kBackgroundAndBlink) == (b.attribute & kBackgroundAndBlink);
  return a.attribute == b.attribute &&
         ShownByte(a.character, charset) == ShownByte(b.character, charset);
}

// Terminals fill erased cells with the background colour alone, never blinking (and so
// never the bright background that PuTTY and ANSI-BBS terminals show for blink).
bool Erasable(uint8_t attribute) { return (attribute & kBlink) == 0; }

// The bytes a UTF-8 caller's driver keeps as controls: they go in a glyph string.
bool ControlInUtf8(uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D ||
         byte == 0x1B;
}

std::string CursorTo(int row, int column) {
  // Column 1 is the default of the second parameter.
  if (column == 1) return "\x1B[" + std::to_string(row) + "H";
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The bytes of one diff as they are made, with the caller's cursor and pen after them.
struct LineWriter {
  std::string out;
  CallerPen pen;
  int row = 0;  // the caller's cursor; row 0 where it is not known
  int column = 0;
  CallerCharset charset = CallerCharset::Cp437;

  void MoveTo(int to_row, int to_column) {
    if (row == to_row && column == to_column) return;
    out += CursorTo(to_row, to_column);
    row = to_row;
    column = to_column;
  }
  void Colour(uint8_t attribute) {
    out += PenChange(pen, attribute);
    pen = {true, attribute};
  }
  void Put(int at_row, int at_column, const ScreenCell& cell) {
    MoveTo(at_row, at_column);
    Colour(cell.attribute);
    const uint8_t shown = ShownByte(cell.character, charset);
    if (charset == CallerCharset::Utf8 && ControlInUtf8(shown)) {
      out += kGlyphStringStart;
      out.push_back(static_cast<char>(shown));
      out += kGlyphStringEnd;
    } else {
      out.push_back(static_cast<char>(shown));
    }
    // Past the last column terminals differ: some wrap at once, others wait.
    if (at_column == kScreenColumns)
      row = 0;
    else
      ++column;
  }
  // An unchanged cell resent between two runs: a blank needs only the background.
  void Resend(int at_row, int at_column, const ScreenCell& cell) {
    if (Blank(cell, charset) && pen.known &&
        (pen.attribute & kBackgroundAndBlink) == (cell.attribute & kBackgroundAndBlink))
      Put(at_row, at_column, {' ', pen.attribute});
    else
      Put(at_row, at_column, cell);
  }
  void EraseFrom(int at_row, int at_column, uint8_t attribute) {
    MoveTo(at_row, at_column);
    Colour(attribute);
    out += kEraseToEnd;
  }
  // A writer that goes on from this one's state with no bytes yet.
  LineWriter Fresh() const { return {{}, pen, row, column, charset}; }
  void Append(const LineWriter& next) {
    out += next.out;
    pen = next.pen;
    row = next.row;
    column = next.column;
  }
};

// What resending the cells from the cursor up to `column` costs, against a new cursor
// position; both then draw the cell at `column`.
bool CheaperToResend(const LineWriter& w, const Row& after, int column) {
  LineWriter resend = w.Fresh();
  for (int c = w.column; c < column; ++c) resend.Resend(w.row, c, At(after, c));
  resend.Colour(At(after, column).attribute);
  const size_t jump =
      CursorTo(w.row, column).size() + PenChange(w.pen, At(after, column).attribute).size();
  return resend.out.size() <= jump;
}

// The changed cells of columns first..last of a row, each run from its own position;
// runs merge where the unchanged cells between them cost less than a new position.
void DrawChanged(LineWriter& w, int row, const Row& before, const Row& after, int first, int last) {
  for (int column = first; column <= last; ++column) {
    if (Alike(At(before, column), At(after, column), w.charset)) continue;
    if (w.row == row && w.column >= first && w.column < column &&
        CheaperToResend(w, after, column)) {
      for (int c = w.column; c < column; ++c) w.Resend(row, c, At(after, c));
    }
    w.Put(row, column, At(after, column));
  }
}

// Where the row's blank tail in one background begins, if an erase can draw it; past
// the row when its last cell holds a glyph or blinks.
int TailStart(const Row& after, CallerCharset charset) {
  const ScreenCell& last = At(after, kScreenColumns);
  if (!Blank(last, charset) || !Erasable(last.attribute)) return kScreenColumns + 1;
  int start = kScreenColumns;
  while (start > 1 && Alike(At(after, start - 1), last, charset)) --start;
  return start;
}

// One row: its changed cells, or the changed cells before its blank tail and ESC[K,
// whichever is shorter. The bottom right cell is only ever erased, never written,
// where it is blank: on a DOS-era terminal writing it scrolls the screen; a blinking
// blank there gets its background alone.
void DrawRow(LineWriter& w, int row, const Row& before, const Row& after) {
  const CallerCharset charset = w.charset;
  const bool bottom = row == kScreenRows;
  LineWriter cells = w.Fresh();
  DrawChanged(cells, row, before, after, 1, bottom ? kScreenColumns - 1 : kScreenColumns);
  const ScreenCell& corner = At(after, kScreenColumns);
  if (bottom && !Alike(At(before, kScreenColumns), corner, charset)) {
    if (Blank(corner, charset))
      cells.EraseFrom(row, kScreenColumns, corner.attribute);
    else
      cells.Put(row, kScreenColumns, corner);
  }
  int first_changed = TailStart(after, charset);
  while (first_changed <= kScreenColumns &&
         Alike(At(before, first_changed), At(after, first_changed), charset))
    ++first_changed;
  if (first_changed <= kScreenColumns) {
    LineWriter erased = w.Fresh();
    DrawChanged(erased, row, before, after, 1, first_changed - 1);
    erased.EraseFrom(row, first_changed, corner.attribute);
    if (erased.out.size() < cells.out.size()) cells = erased;
  }
  w.Append(cells);
}

// The attribute most blank cells of the frame have, of those a clear can give: a clear
// in it leaves least to draw.
uint8_t CommonBlankAttribute(const ScreenModel& screen, CallerCharset charset) {
  std::array<uint16_t, 256> counts{};
  for (const Row& row : screen.cells)
    for (const ScreenCell& cell : row)
      if (Blank(cell, charset) && Erasable(cell.attribute)) ++counts[cell.attribute];
  size_t best = 0x07;
  for (size_t attribute = 0; attribute < counts.size(); ++attribute)
    if (counts[attribute] > counts[best]) best = attribute;
  return static_cast<uint8_t>(best);
}

LineWriter DrawCells(const LineWriter& start, const ScreenModel& before, const ScreenModel& after) {
  LineWriter w = start.Fresh();
  for (int row = 1; row <= kScreenRows; ++row)
    DrawRow(w, row, before.cells[static_cast<size_t>(row - 1)],
            after.cells[static_cast<size_t>(row - 1)]);
  return w;
}

// The colours named, the screen cleared in them, then every cell that differs from
// the cleared screen. Each row is drawn against one cleared row, not a whole cleared
// screen of 4 KB on the stack.
LineWriter ClearAndDraw(const LineWriter& start, const ScreenModel& after) {
  const uint8_t attribute = CommonBlankAttribute(after, start.charset);
  Row cleared;
  cleared.fill(ScreenCell{' ', attribute});
  LineWriter w = start.Fresh();
  w.Colour(attribute);
  w.out += kClearScreen;
  w.row = 0;  // some terminals home the cursor, others leave it
  LineWriter cells = w.Fresh();
  for (int row = 1; row <= kScreenRows; ++row)
    DrawRow(cells, row, cleared, after.cells[static_cast<size_t>(row - 1)]);
  w.Append(cells);
  return w;
}

// A clear is worth trying only where most of the screen changes to mostly blank: a few
// changes are never a reason to wipe the caller's whole screen.
bool WorthClearing(const ScreenModel& before, const ScreenModel& after, CallerCharset charset) {
  int changed = 0;
  int blank = 0;
  for (size_t row = 0; row < after.cells.size(); ++row) {
    for (size_t column = 0; column < after.cells[row].size(); ++column) {
      if (!Alike(before.cells[row][column], after.cells[row][column], charset)) ++changed;
      if (Blank(after.cells[row][column], charset)) ++blank;
    }
  }
  constexpr int kHalf = kScreenRows * kScreenColumns / 2;
  return changed > kHalf && blank > kHalf;
}

}  // namespace

uint8_t ShownByte(uint8_t character, CallerCharset charset) {
  // NUL's glyph is a blank, and the only byte the driver sends for it keeps it a control.
  if (character == 0x00) return ' ';
  if (charset == CallerCharset::Utf8) return character;
  // VT and xterm terminals act on some C0 bytes and drop the rest without moving the
  // cursor, ANSI-BBS ones act on others (FF clears, Avatar's ^V and ^Y), XON and XOFF
  // stop a line, and DEL is dropped or rubs out: none can go out as itself.
  if (character < 0x20 || character == 0x7F) return ' ';
  return character;
}

FrameBytes FrameDiff(const SentFrame& last, const CallerFrame& next) {
  std::string head;
  if (next.cursor_hidden && (!last.known || !last.frame.cursor_hidden)) head = kHideCursor;
  LineWriter start;
  start.pen = last.pen;
  start.charset = next.charset;
  if (last.known) {
    start.row = last.cursor_row;
    start.column = last.cursor_column;
  }
  LineWriter w;
  if (!last.known) {
    w = ClearAndDraw(start, next.screen);
  } else {
    w = DrawCells(start, last.frame.screen, next.screen);
    if (WorthClearing(last.frame.screen, next.screen, next.charset)) {
      LineWriter cleared = ClearAndDraw(start, next.screen);
      if (cleared.out.size() < w.out.size()) w = cleared;
    }
  }
  const uint32_t bells = next.screen.bells - last.frame.screen.bells;
  w.out.append(bells < kMostBells ? bells : kMostBells, '\x07');
  if (!next.cursor_hidden) {
    const ScreenModel& before = last.frame.screen;
    const bool moved = before.cursor_row != next.screen.cursor_row ||
                       before.cursor_column != next.screen.cursor_column;
    if (!w.out.empty() || moved || !last.known || last.frame.cursor_hidden)
      w.MoveTo(next.screen.cursor_row, next.screen.cursor_column);
    if (!last.known || last.frame.cursor_hidden) w.out += kShowCursor;
  }
  return {head + w.out, w.pen, w.row == 0 ? 0 : w.row, w.row == 0 ? 0 : w.column};
}

}  // namespace vanto
