/*
 * Runs byte strings through AnsiFeed into a ScreenModel and checks what comes out: the cursor, the
 * cells and the attribute the interpreter keeps. Most tests are tables whose rows start from a
 * fresh interpreter and a fresh screen, so no row depends on another. The interpreter holds the
 * state of a half-read sequence between calls, and ExpectSplitsAgree checks that by cutting the
 * same input at different places. Random input at the end checks that the cursor stays within the
 * screen whatever arrives.
 */
#include "screen/ansi_interpreter.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

// Rows count from 1. Trailing blanks are trimmed, so expected texts need no padding; on a blank
// row find_last_not_of gives npos, npos + 1 wraps to 0, and the result is the empty string.
std::string Row(const ScreenModel& screen, int row) {
  char buffer[kScreenColumns];
  std::string text(ScreenRowText(screen, row, buffer));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Starts at home in the default colours, as both objects are new; the interpreter is dropped
// afterwards, so a sequence left open at the end of the bytes has no further effect.
ScreenModel Interpret(std::string_view bytes) {
  AnsiInterpreter ansi;
  ScreenModel screen;
  AnsiFeed(ansi, screen, bytes);
  return screen;
}

// The colour is read from the interpreter, not from the screen, because SGR sequences change
// ansi.attribute and leave screen.attribute alone.
uint8_t DriverAttribute(std::string_view bytes) {
  AnsiInterpreter ansi;
  ScreenModel screen;
  AnsiFeed(ansi, screen, bytes);
  return ansi.attribute;
}

// A write split at every point, and fed byte by byte, gives the same screen.
void ExpectSplitsAgree(std::string_view bytes) {
  ScreenModel whole = Interpret(bytes);
  // Each cut gets a new pair of objects, and the two feeds share that pair. Both pieces hold at
  // least one byte, so input of a single byte skips this loop and is covered by the pass below.
  for (size_t split = 1; split < bytes.size(); ++split) {
    AnsiInterpreter ansi;
    ScreenModel screen;
    AnsiFeed(ansi, screen, bytes.substr(0, split));
    AnsiFeed(ansi, screen, bytes.substr(split));
    ASSERT_EQ(screen, whole) << "split at " << split;
  }
  AnsiInterpreter ansi;
  ScreenModel screen;
  // One interpreter takes all the calls, so a sequence such as ESC [ 5 ; 1 0 H has to survive
  // seven calls before it acts on the eighth.
  for (char byte : bytes) AnsiFeed(ansi, screen, std::string_view(&byte, 1));
  ASSERT_EQ(screen, whole) << "byte by byte";
}

struct CursorCase {
  std::string name;
  std::string bytes;
  // Column comes first here although the sequence names the row first: ESC[5;10H is written as 10,
  // 5.
  int column, row;
};

TEST(AnsiInterpreter, PositionsAndMovesStayOnTheScreen) {
  // Positions and moves are both held at the edges, never refused. The huge row number does not
  // fit in 64 bits, yet must end at row 25, so a parameter may not wrap round while its digits are
  // gathered. In the last case a and b fill columns 79 and 80 of row 2, the line wraps at once, c
  // lands at column 1 of row 3 and the cursor stands at 2.
  const std::vector<CursorCase> cases = {
      {"H row;column", "\x1B[5;10H", 10, 5},
      {"f is the same", "\x1B[7;3f", 3, 7},
      {"H defaults home", "\x1B[12;12H\x1B[H", 1, 1},
      {"missing row", "\x1B[;7H", 7, 1},
      {"missing column", "\x1B[9H", 1, 9},
      {"zero is one", "\x1B[0;0H", 1, 1},
      {"beyond the screen is held at its edge", "\x1B[99;200H", 80, 25},
      {"huge numbers", "\x1B[99999999999999999999;5H", 5, 25},
      {"up", "\x1B[10;10H\x1B[3A", 10, 7},
      {"up by default one", "\x1B[10;10H\x1B[A", 10, 9},
      {"up stops at row 1", "\x1B[10;10H\x1B[99A", 10, 1},
      {"down stops at row 25", "\x1B[10;10H\x1B[99B", 10, 25},
      {"forward stops at column 80", "\x1B[10;10H\x1B[500C", 80, 10},
      {"zero count moves one", "\x1B[10;10H\x1B[0C", 11, 10},
      {"back stops at column 1", "\x1B[10;10H\x1B[65535D", 1, 10},
      {"save and restore", "\x1B[5;6H\x1B[s\x1B[20;30Hxy\x1B[u", 6, 5},
      {"restore before any save is home", "\x1B[5;6H\x1B[u", 1, 1},
      {"text after a position", "\x1B[2;79Habc", 2, 3},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen = Interpret(c.bytes);
    EXPECT_EQ(screen.cursor_column, c.column);
    EXPECT_EQ(screen.cursor_row, c.row);
    ExpectSplitsAgree(c.bytes);
  }
}

struct AttributeCase {
  std::string name;
  std::string bytes;
  uint8_t attribute;
};

// ANSI numbers its colours red, green, yellow, blue where the PC has blue, green,
// cyan, red: ANSI 1 is PC 4, ANSI 4 is PC 1, ANSI 3 is PC 6, ANSI 6 is PC 3.
TEST(AnsiInterpreter, SelectGraphicRenditionSetsThePcAttribute) {
  // Worked example: 1;5;34;40 gives blue 1, bright 08h and blink 80h, together 89h; reverse swaps
  // the two three-bit colours and leaves the other two bits, which gives 98h. Reverse sets a state
  // and does not toggle, so 7;7 ends at 70h and not at 07h. After 38 or 48 the numbers belong to
  // the colour: the 5 and the 1 in 38;5;1 must not turn on blink and bright.
  const std::vector<AttributeCase> cases = {
      {"reset", "\x1B[1;44m\x1B[0m", 0x07},
      {"empty is reset", "\x1B[1;44m\x1B[m", 0x07},
      {"red", "\x1B[31m", 0x04},
      {"green", "\x1B[32m", 0x02},
      {"yellow is brown", "\x1B[33m", 0x06},
      {"blue", "\x1B[34m", 0x01},
      {"magenta", "\x1B[35m", 0x05},
      {"cyan", "\x1B[36m", 0x03},
      {"black", "\x1B[30m", 0x00},
      {"bold is bright", "\x1B[1;31m", 0x0C},
      {"bold stays over a colour change", "\x1B[1m\x1B[36m", 0x0B},
      {"background red", "\x1B[41m", 0x47},
      {"background blue", "\x1B[44m", 0x17},
      {"background cyan", "\x1B[46m", 0x37},
      {"blink", "\x1B[5m", 0x87},
      {"bright yellow on red", "\x1B[0;1;33;41m", 0x4E},
      {"reverse", "\x1B[7m", 0x70},
      {"reverse keeps bright and blink", "\x1B[1;5;34;40m\x1B[7m", 0x98},
      {"reverse twice is reverse", "\x1B[7;7m", 0x70},
      {"unknown codes ignored", "\x1B[4;22;39;90m", 0x07},
      {"extended colours are no blink", "\x1B[38;5;1m\x1B[48;2;5;5;5m", 0x07},
      {"huge numbers ignored", "\x1B[99999999m", 0x07},
      {"private sequence ignored", "\x1B[?5m", 0x07},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DriverAttribute(c.bytes), c.attribute);
    ExpectSplitsAgree(c.bytes);
  }
}

// The driver's attribute is its own: the direct-video attribute neither colours its
// text nor changes with it.
TEST(AnsiInterpreter, TextTakesTheDriversAttribute) {
  AnsiInterpreter ansi;
  ScreenModel screen;
  // Differs from the driver's starting 07h, so a cell coloured from the wrong attribute would
  // show.
  screen.attribute = 0x70;
  AnsiFeed(ansi, screen, "A\x1B[1;37;44mB");
  // C arrives in a new call without a colour of its own and still gets 1Fh: the attribute outlives
  // the call that set it.
  AnsiFeed(ansi, screen, "C\x1B[0mD");
  EXPECT_EQ(screen.attribute, 0x70);
  EXPECT_EQ(screen.cells[0][0], (ScreenCell{'A', 0x07}));
  EXPECT_EQ(screen.cells[0][1], (ScreenCell{'B', 0x1F}));
  EXPECT_EQ(screen.cells[0][2], (ScreenCell{'C', 0x1F}));
  EXPECT_EQ(screen.cells[0][3], (ScreenCell{'D', 0x07}));
  // Direct output goes to the fifth cell, right behind D: the two ways of writing share the cursor
  // but not the colour.
  ScreenWrite(screen, "E");
  EXPECT_EQ(screen.cells[0][4], (ScreenCell{'E', 0x70}));
}

TEST(AnsiInterpreter, EraseDisplayTwoClearsInTheAttributeAndHomes) {
  // The cursor is away from home when the clear arrives, so homing can be seen. The cleared cells
  // take 17h: the default foreground 7 on ANSI 44, which is PC background 1.
  std::string bytes = "junk\x1B[10;10Hmore\x1B[44m\x1B[2J";
  ScreenModel screen = Interpret(bytes);
  EXPECT_EQ(screen.cursor_column, 1);
  EXPECT_EQ(screen.cursor_row, 1);
  for (const auto& row : screen.cells)
    for (const ScreenCell& cell : row) ASSERT_EQ(cell, (ScreenCell{' ', 0x17}));
  ExpectSplitsAgree(bytes);
}

TEST(AnsiInterpreter, EraseParts) {
  struct Case { std::string name; std::string bytes; std::vector<std::string> rows; int column, row; };
  std::string fill;
  // Each row is positioned on its own. Eighty characters wrap the cursor to the next row, and
  // after row 3 it stands on row 4, far from a scroll.
  for (int row = 0; row < 3; ++row) fill += "\x1B[" + std::to_string(row + 1) + ";1H" + std::string(80, 'x');
  // The cell under the cursor is erased in both directions: from column 5, K leaves 4 characters
  // and 1K blanks 5, leaving 75. The cursor itself does not move.
  const std::vector<Case> cases = {
      {"K to the end of the line", fill + "\x1B[2;5H\x1B[K", {std::string(80, 'x'), "xxxx", std::string(80, 'x')}, 5, 2},
      {"1K to the cursor", fill + "\x1B[2;5H\x1B[1K", {std::string(80, 'x'), "     " + std::string(75, 'x'), std::string(80, 'x')}, 5, 2},
      {"2K the whole line", fill + "\x1B[2;5H\x1B[2K", {std::string(80, 'x'), "", std::string(80, 'x')}, 5, 2},
      {"J below", fill + "\x1B[2;5H\x1B[J", {std::string(80, 'x'), "xxxx", ""}, 5, 2},
      {"1J above", fill + "\x1B[2;5H\x1B[1J", {"", "     " + std::string(75, 'x'), std::string(80, 'x')}, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen = Interpret(c.bytes);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Row(screen, static_cast<int>(i + 1)), c.rows[i]) << i;
    EXPECT_EQ(screen.cursor_column, c.column);
    EXPECT_EQ(screen.cursor_row, c.row);
  }
}

TEST(AnsiInterpreter, OtherSequencesAreSwallowedWhole) {
  struct Case { std::string name; std::string bytes; std::string row1; };
  // The letter after each sequence shows where swallowing stopped: too short leaves part of the
  // sequence on the row, too long eats the letter. ESC inside a sequence drops the unfinished 12
  // and starts again, so 3C puts H in column 4. In the last case the backspace puts c over b, and
  // d goes to row 2, outside the row compared.
  const std::vector<Case> cases = {
      {"private mode", "\x1B[?25lA", "A"},
      {"scroll region", "\x1B[2;3rB", "B"},
      {"device attributes", "\x1B[>1cC", "C"},
      {"intermediate", "\x1B[1 qD", "D"},
      {"charset designation", "\x1B(BE", "E"},
      {"two-byte escape", "\x1B" "7F\x1B" "8", "F"},
      {"many parameters", "\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21zG", "G"},
      {"parameters past the sixteenth are dropped", "\x1B[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;2;3HK", "K"},
      {"escape restarts a sequence", "\x1B[12\x1B[3CH", "   H"},
      {"control byte ends a sequence and acts", "\x1B[5\rI", "I"},
      {"upper byte ends a sequence and shows", "\x1B[5\xDBJ", "\xDBJ"},
      {"teletype between sequences", "ab\x1B[m\bc\r\nd", "ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Row(Interpret(c.bytes), 1), c.row1);
    ExpectSplitsAgree(c.bytes);
  }
}

TEST(AnsiInterpreter, HostileInputKeepsTheCursorOnTheScreen) {
  // Brackets, semicolons and 9 are repeated to make them likelier, so that more of the random
  // strings form sequences with parameters.
  const std::string alphabet = "\x1B[[[;;0123456789999ABCDHJKfmsu?>r \r\n\b\a\xDBxyz";
  // The seed is fixed, so a failing round comes back on the next run with the same bytes.
  std::mt19937 random(80 * 25);
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    size_t length = 1 + random() % 200;
    for (size_t i = 0; i < length; ++i) bytes.push_back(alphabet[random() % alphabet.size()]);
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ScreenModel screen = Interpret(bytes);
    ASSERT_GE(screen.cursor_column, 1);
    ASSERT_LE(screen.cursor_column, kScreenColumns);
    ASSERT_GE(screen.cursor_row, 1);
    ASSERT_LE(screen.cursor_row, kScreenRows);
    // Trying each cut of up to 200 bytes interprets the string about as many times over, so one
    // round in ten does it.
    if (round % 10 == 0) ExpectSplitsAgree(bytes);
  }
}

TEST(AnsiInterpreter, ColourOrderIsItsOwnInverse) {
  // The mapping swaps bit 0 and bit 2 of the colour: 1 (001) and 4 (100) change places, as do 3
  // (011) and 6 (110), while 0, 2, 5 and 7 read the same both ways.
  const std::vector<uint8_t> pc = {0, 4, 2, 6, 1, 5, 3, 7};
  for (uint8_t ansi = 0; ansi < 8; ++ansi) {
    SCOPED_TRACE(static_cast<int>(ansi));
    EXPECT_EQ(AnsiToPcColour(ansi), pc[ansi]);
    EXPECT_EQ(AnsiToPcColour(AnsiToPcColour(ansi)), ansi);
  }
}

}  // namespace
}  // namespace vanto::testing
