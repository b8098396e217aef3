// The oracle itself: the emulated terminals show what a caller's BBS terminal and a
// host terminal would show, whole or fed in pieces.
#include "e2e/virtual_terminal.h"

#include <gtest/gtest.h>

#include "e2e/cp437_glyphs.h"
#include "e2e/telnet_peer.h"

namespace vanto::e2e {
namespace {

// Position counts from 1; fg and bg are the PC colours expected after any reverse swap.
struct CellCase {
  const char* name;
  ByteEncoding encoding;
  std::string bytes;
  int row, col;
  std::string glyph;
  int fg, bg;
};

// Each case checks one cell. In the first, 37 is ANSI 7, PC 7, and bold makes it 15, while 41 is
// ANSI 1, PC 4. Code 97 reaches 15 without bold, as index 15.
TEST(VirtualTerminal, CellsShowGlyphsAndPcColours) {
  const std::vector<CellCase> cases = {
      {"bright white on red", ByteEncoding::Cp437, "\x1B[0;1;37;41mX", 1, 1, "X", 15, 4},
      {"light grey on black", ByteEncoding::Cp437, "\x1B[0;2;37;40mX", 1, 1, "X", 7, 0},
      {"dark grey", ByteEncoding::Cp437, "\x1B[0;1;30;40mX", 1, 1, "X", 8, 0},
      {"brown", ByteEncoding::Cp437, "\x1B[0;33mX", 1, 1, "X", 6, 0},
      {"position row first", ByteEncoding::Cp437, "\x1B[13;35HV", 13, 35, "V", 7, 0},
      {"CP437 square", ByteEncoding::Cp437, "\xFE", 1, 1, "\xE2\x96\xA0", 7, 0},
      {"CP437 box corner", ByteEncoding::Cp437, "\xC9", 1, 1, "\xE2\x95\x94", 7, 0},
      {"CP437 house", ByteEncoding::Cp437, "\x7F", 1, 1, "\xE2\x8C\x82", 7, 0},
      {"ESC stays a control", ByteEncoding::Cp437, "A\x1B[1;3HB", 1, 3, "B", 7, 0},
      {"bright colours of a host terminal", ByteEncoding::Utf8, "\x1B[97;41mX", 1, 1, "X", 15, 4},
      {"reverse video", ByteEncoding::Utf8, "\x1B[7mX", 1, 1, "X", 0, 7},
      {"black on light grey", ByteEncoding::Utf8, "\x1B[30;47mX", 1, 1, "X", 0, 7},
      {"UTF-8 arrow", ByteEncoding::Utf8, "\xE2\x86\x90", 1, 1, "\xE2\x86\x90", 7, 0},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
      // A new terminal for each pass, so that colours and cursor position left by one cannot help
      // the other.
      VirtualTerminal screen(25, 80, c.encoding);
      if (bytewise) {
        // Cuts every escape sequence and UTF-8 character apart; the terminal has to hold the
        // unfinished part between calls.
        for (char b : c.bytes) screen.Feed(std::string_view(&b, 1));
      } else {
        screen.Feed(c.bytes);
      }
      ScreenCell cell = screen.CellAt(c.row, c.col);
      EXPECT_EQ(cell.glyph, c.glyph);
      EXPECT_EQ(cell.fg, c.fg);
      EXPECT_EQ(cell.bg, c.bg);
    }
  }
}

TEST(VirtualTerminal, FindsTextAndReportsTitleAndBell) {
  VirtualTerminal screen(25, 80, ByteEncoding::Utf8);
  // The \x07 here ends the title sequence and does not ring; only the final \a counts as a bell.
  screen.Feed("\x1B]0;pwned\x07\x1B[4;2H\xE2\x86\x90 General files\a");
  EXPECT_EQ(screen.Title(), "pwned");
  EXPECT_EQ(screen.Bells(), 1);
  EXPECT_EQ(screen.Find("General files"), std::make_pair(4, 4));
  EXPECT_EQ(screen.Find("\xE2\x86\x90 General"), std::make_pair(4, 2));
  EXPECT_EQ(screen.Find("Uploads"), std::make_pair(0, 0));
  // Width counts cells, not bytes: three cells here are five bytes, as the arrow takes three.
  EXPECT_EQ(screen.Text(4, 2, 3), "\xE2\x86\x90 G");
}

TEST(VirtualTerminal, Cp437TableCoversEveryByte) {
  // Cp437Text draws control bytes as glyphs, so 0x1B becomes an arrow, whereas Cp437Stream below
  // leaves ESC to start a sequence.
  EXPECT_EQ(Cp437Text("\x01\x1B\xB0\xDB\xE1\xFE"), "☺←░█ß■");
  // Stops before 0x7F, which is a house in CP437 and not its ASCII character.
  for (int byte = 0x20; byte < 0x7F; ++byte)
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(byte)), static_cast<char32_t>(byte));
  EXPECT_EQ(Cp437Stream("\x1B[2J\xFE"), "\x1B[2J■");
}

TEST(TelnetReader, CountsTimingMarksAndTakesThemOut) {
  TelnetReader reader;
  // One whole mark, then a doubled 0xFF whose following FD 06 is plain data, then a mark cut
  // before its last byte. The second call supplies that byte, which must count as the second mark
  // and yield no data.
  const std::string stream = "a\xFF\xFD\x06\xFF\xFF\xFD\x06\xFF\xFD";
  EXPECT_EQ(reader.Data(stream), "a\xFF\xFD\x06");
  EXPECT_EQ(reader.Data("\x06"), "");
  EXPECT_EQ(reader.TimingMarks(), 2u);
  // The filter gets the stream joined up, since it cannot resume a cut mark. The literals are
  // split because a hex escape would take the letter b as another digit.
  EXPECT_EQ(WithoutTimingMarks(stream + "\x06" "b"), "a\xFF\xFF\xFD\x06" "b");
}

}  // namespace
}  // namespace vanto::e2e

namespace vanto::e2e {
namespace {

// The expected commands lack the IAC that opens each one, but a subnegotiation keeps the IAC SE
// that closes it.
struct TelnetCase {
  const char* name;
  std::string stream;
  std::string data;
  std::string commands;
};

TEST(TelnetReader, TakesTheProtocolOutOfTheData) {
  const std::vector<TelnetCase> cases = {
      {"plain data", "\x1B[2JHi", "\x1B[2JHi", ""},
      {"doubled 0xFF",
       "a\xFF\xFF"
       "b",
       "a\xFF"
       "b",
       ""},
      {"WILL ECHO", "\xFF\xFB\x01x", "x", "\xFB\x01"},
      {"NOP",
       "a\xFF\xF1"
       "b",
       "ab", "\xF1"},
      {"subnegotiation", "\xFF\xFA\x18\x01\xFF\xF0z", "z", "\xFA\x18\x01\xFF\xF0"},
  };
  for (const TelnetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetReader whole;
    EXPECT_EQ(whole.Data(c.stream), c.data);
    EXPECT_EQ(whole.Commands(), c.commands);
    // A second reader, because Commands() accumulates over a reader's life. Fed single bytes, it
    // passes only if its state survives between calls at every possible cut.
    TelnetReader bytewise;
    std::string data;
    for (char b : c.stream) data += bytewise.Data(std::string_view(&b, 1));
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(bytewise.Commands(), c.commands);
  }
}

}  // namespace
}  // namespace vanto::e2e
