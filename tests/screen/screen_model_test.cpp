/*
 * Checks the picture of the PC screen: teletype output, scrolling, positioning, clearing, and the
 * comparison of two pictures. The functions work on a ScreenModel passed to them, which holds the
 * cells, the cursor, the current attribute and a count of bells. Cursor positions and spans count
 * from 1, while the cells array counts from 0, so row 25 is cells[24]. The last test applies
 * ScreenDiff to a chain of random pictures and rebuilds each from the one before.
 */
#include "screen/screen_model.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

// Gives the row untrimmed, in all 80 columns, so a stray character far to the right is noticed;
// expected texts go through Padded to match.
std::string Row(const ScreenModel& screen, int row) {
  char buffer[kScreenColumns];
  return std::string(ScreenRowText(screen, row, buffer));
}

std::string Padded(std::string text) {
  text.resize(kScreenColumns, ' ');
  return text;
}

struct TeletypeCase {
  std::string name;
  int start_column, start_row;
  std::string bytes;
  int column, row;     // cursor afterwards
  int text_row;        // a row to look at, with its expected text
  std::string text;
  // Zero unless a case says otherwise, so each case without a BEL also checks that none was
  // counted.
  uint32_t bells = 0;
};

TEST(ScreenModel, TeletypeOutputMovesTheCursorAsOnThePc) {
  // In the CR case x and y stand in columns 5 and 6, and Z overwrites column 1, which leaves three
  // blanks between. In the last case A fills column 80 of row 25, the wrap scrolls it up to row
  // 24, and B goes to column 1 of the new row 25, so the cursor ends at 2.
  const std::vector<TeletypeCase> cases = {
      {"text advances", 1, 1, "abc", 4, 1, 1, "abc"},
      {"CR returns to column 1", 5, 3, "xy\rZ", 2, 3, 3, "Z   xy"},
      {"LF goes down without CR", 3, 2, "a\nb", 5, 3, 3, "   b"},
      {"BS moves left and erases nothing", 1, 1, "ab\bc", 3, 1, 1, "ac"},
      {"BS stops at column 1", 1, 4, "\b\bq", 2, 4, 4, "q"},
      {"BEL rings and leaves no cell", 1, 1, "a\ab\a", 3, 1, 1, "ab", 2},
      {"ESC and other controls are glyphs", 1, 1, "\x1B\t\x01", 4, 1, 1, "\x1B\t\x01"},
      {"column 80 wraps at once", 79, 5, "xyz", 2, 6, 6, "z"},
      {"full line ends at the next row", 1, 7, std::string(80, '-'), 1, 8, 7, std::string(80, '-')},
      {"LF on row 25 scrolls", 1, 25, "last\nnext", 9, 25, 24, "last"},
      {"wrap on row 25 scrolls", 80, 25, "AB", 2, 25, 24, std::string(79, ' ') + "A"},
  };
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel whole;
    ScreenGotoXY(whole, c.start_column, c.start_row);
    // Copied after the cursor is placed, so both models start the output from the same position.
    ScreenModel bytewise = whole;
    ScreenWrite(whole, c.bytes);
    for (char byte : c.bytes) ScreenWrite(bytewise, std::string_view(&byte, 1));
    EXPECT_EQ(whole, bytewise);
    EXPECT_EQ(whole.cursor_column, c.column);
    EXPECT_EQ(whole.cursor_row, c.row);
    EXPECT_EQ(Row(whole, c.text_row), Padded(c.text));
    EXPECT_EQ(whole.bells, c.bells);
  }
}

TEST(ScreenModel, ScrollMovesRowsUpAndBlanksTheLastInTheCurrentAttribute) {
  ScreenModel screen;
  ScreenWrite(screen, "first");
  ScreenGotoXY(screen, 1, 2);
  ScreenWrite(screen, "second");
  // Set after the first two rows are written. Those keep 07h when they move up, and the row
  // blanked by the scroll can be told apart by its 1Eh.
  screen.attribute = 0x1E;
  ScreenGotoXY(screen, 1, 25);
  ScreenWrite(screen, "bottom\n");
  EXPECT_EQ(Row(screen, 1), Padded("second"));
  EXPECT_EQ(Row(screen, 24), Padded("bottom"));
  EXPECT_EQ(Row(screen, 25), Padded(""));
  EXPECT_EQ(screen.cells[24][0].attribute, 0x1E);
  EXPECT_EQ(screen.cells[23][0].attribute, 0x1E);  // written in it
  EXPECT_EQ(screen.cells[0][0].attribute, 0x07);
}

TEST(ScreenModel, PositionsOutsideTheScreenAreIgnored) {
  struct Case { int column, row; bool taken; };
  // One coordinate out of range is enough to leave the cursor where it was, even if the other is
  // good: 0, 5 changes neither column nor row. ANSI positions behave differently and are held at
  // the edge.
  const std::vector<Case> cases = {{1, 1, true},   {80, 25, true}, {0, 5, false}, {81, 5, false},
                                   {5, 0, false},  {5, 26, false}, {-1, -1, false}, {300, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    ScreenModel screen;
    // A start that none of the cases uses, so a refused position can be told from one that was
    // taken or moved to an edge.
    ScreenGotoXY(screen, 7, 9);
    ScreenGotoXY(screen, c.column, c.row);
    EXPECT_EQ(screen.cursor_column, c.taken ? c.column : 7);
    EXPECT_EQ(screen.cursor_row, c.taken ? c.row : 9);
  }
}

TEST(ScreenModel, ClearBlanksInTheGivenAttributeHomesAndKeepsTheCurrentOne) {
  ScreenModel screen;
  ScreenWrite(screen, "text");
  ScreenGotoXY(screen, 40, 12);
  // Unlike the 70h passed to the clear, so the test can tell which of the two colours the blanks
  // took and that the current one survived.
  screen.attribute = 0x4F;
  ScreenClear(screen, 0x70);
  EXPECT_EQ(screen.attribute, 0x4F);
  EXPECT_EQ(screen.cursor_column, 1);
  EXPECT_EQ(screen.cursor_row, 1);
  for (const auto& row : screen.cells)
    for (const ScreenCell& cell : row) ASSERT_EQ(cell, (ScreenCell{' ', 0x70}));
}

TEST(ScreenModel, ClearEolBlanksFromTheCursorInTheCurrentAttribute) {
  ScreenModel screen;
  ScreenWrite(screen, std::string(80, 'x'));
  // The 80 characters wrapped the cursor to row 2, so it has to be put back on row 1. Column 31 is
  // index 30: 30 characters stay in their old colour and the cells from index 30 to 79 are
  // blanked.
  ScreenGotoXY(screen, 31, 1);
  screen.attribute = 0x17;
  ScreenClearEol(screen);
  EXPECT_EQ(Row(screen, 1), Padded(std::string(30, 'x')));
  EXPECT_EQ(screen.cells[0][29].attribute, 0x07);
  EXPECT_EQ(screen.cells[0][30].attribute, 0x17);
  EXPECT_EQ(screen.cells[0][79].attribute, 0x17);
  EXPECT_EQ(screen.cursor_column, 31);
  EXPECT_EQ(Row(screen, 2), Padded(""));
}

TEST(ScreenModel, DiffListsRunsOfChangedCells) {
  ScreenModel last;
  ScreenModel next = last;
  EXPECT_TRUE(ScreenDiff(last, next).empty());
  next.cursor_column = 9;  // the cursor is no cell
  EXPECT_TRUE(ScreenDiff(last, next).empty());
  next.cells[0][0].character = 'a';
  next.cells[0][1].character = 'b';
  next.cells[0][3].attribute = 0x70;  // colour alone is a change
  next.cells[24][79].character = 'z';
  next.cells[5][10].character = ' ';  // the same as before: no change
  // A span is row, column and length. The two neighbours at indexes 0 and 1 join into one run; the
  // unchanged cell at index 2 keeps the change at index 3 apart, which becomes column 4.
  std::vector<ScreenSpan> expected = {{1, 1, 2}, {1, 4, 1}, {25, 80, 1}};
  EXPECT_EQ(ScreenDiff(last, next), expected);
  ScreenClear(next, 0x10);
  // The clear changes all 2000 cells, yet gives 25 spans and not one: a run ends with its row.
  ASSERT_EQ(ScreenDiff(last, next).size(), 25u);
  EXPECT_EQ(ScreenDiff(last, next)[0], (ScreenSpan{1, 1, 80}));
}

// Applying the spans of the diff to the old picture gives the new one, and every span
// begins and ends with a cell that really changed.
TEST(ScreenModel, DiffReproducesTheNewPicture) {
  std::mt19937 random(437);
  ScreenModel last;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    ScreenModel next = last;
    // From 0 to 39 writes, so some rounds may compare equal pictures and expect no spans at all.
    int changes = static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      ScreenCell& cell = next.cells[random() % kScreenRows][random() % kScreenColumns];
      // Just three letters and two attributes, so that in later rounds a write often repeats what
      // the cell already held and must not count as a change.
      cell.character = static_cast<uint8_t>('a' + random() % 3);
      cell.attribute = static_cast<uint8_t>(random() % 2);
    }
    ScreenModel applied = last;
    for (const ScreenSpan& span : ScreenDiff(last, next)) {
      // Checked with ASSERT because the indexes below depend on it: a length of 0 would make end -
      // 1 point before the span.
      ASSERT_GE(span.length, 1);
      ASSERT_LE(span.column + span.length - 1, kScreenColumns);
      size_t row = span.row - 1u;
      size_t first = span.column - 1u;
      size_t end = first + span.length;
      const auto& before = last.cells[row];
      const auto& after = next.cells[row];
      EXPECT_NE(before[first], after[first]);
      EXPECT_NE(before[end - 1], after[end - 1]);
      for (size_t column = first; column < end; ++column) applied.cells[row][column] = after[column];
    }
    // Compares the cells alone, since spans carry no cursor.
    EXPECT_EQ(applied.cells, next.cells);
    // Each picture becomes the base of the next, so later rounds compare two filled pictures and
    // not a blank one with a filled one.
    last = next;
  }
}

}  // namespace
}  // namespace vanto::testing
