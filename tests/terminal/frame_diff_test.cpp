// The diff of two frames, byte for byte: only what differs, each run from its own
// cursor position, colours by the caller's colour rules, a clear or an erase to the end
// of a row where they are cheaper, and never a byte a terminal would act on.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "terminal/caller_colours.h"
#include "terminal/frame_diff.h"

namespace vanto {
namespace {

// A frame whose last sent state is a grey-on-black screen with the cursor hidden.
struct Frames {
  SentFrame last;
  CallerFrame next;
  Frames() {
    last.known = true;
    last.frame.cursor_hidden = true;
    last.pen = {true, 0x07};
    next.cursor_hidden = true;
  }
  void Write(CallerFrame& frame, int column, int row, uint8_t attribute, std::string_view text) {
    ScreenGotoXY(frame.screen, column, row);
    frame.screen.attribute = attribute;
    ScreenWrite(frame.screen, text);
  }
  std::string Diff() const { return FrameDiff(last, next).bytes; }
};

TEST(FrameDiff, TheFirstFrameHidesTheCursorNamesTheColoursAndClears) {
  SentFrame unknown;
  CallerFrame blank;
  blank.cursor_hidden = true;
  EXPECT_EQ(FrameDiff(unknown, blank).bytes, "\x1B[?25l\x1B[0;37;40m\x1B[2J");
  EXPECT_EQ(FrameDiff(unknown, blank).pen, (CallerPen{true, 0x07}));
  // Whatever the frame holds, the picture the BBS left is cleared first.
  ScreenClear(blank.screen, 0x1F);
  blank.screen.cells[12][34] = {'V', 0x0F};
  EXPECT_EQ(FrameDiff(unknown, blank).bytes,
            "\x1B[?25l\x1B[0;1;37;44m\x1B[2J\x1B[13;35H\x1B[40mV");
}

TEST(FrameDiff, Runs) {
  const struct {
    const char* name;
    std::string last_text, next_text;  // row 5 from column 10, grey on black
    std::string bytes;
  } cases[] = {
      {"nothing changed", "Games", "Games", ""},
      {"one run", "Games", "Gates", "\x1B[5;12Ht"},
      {"the cells between two runs are cheaper than a position", "Games", "Hamel", "\x1B[5;10HHame"
                                                                                  "l"},
      {"far apart: each run from its own position", "A" + std::string(20, '.') + "B",
       "X" + std::string(20, '.') + "Y", "\x1B[5;10HX\x1B[5;31HY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    f.Write(f.last.frame, 10, 5, 0x07, c.last_text);
    f.Write(f.next, 10, 5, 0x07, c.next_text);
    EXPECT_EQ(f.Diff(), c.bytes);
  }
  Frames f;
  f.Write(f.next, 1, 7, 0x07, "A");
  EXPECT_EQ(f.Diff(), "\x1B[7HA");
}

// Only what changes of the colours when the pen is known; a reset and both colours when
// intensity or blink go off or nothing is known. Never SGR 2, 22 or 25.
TEST(FrameDiff, ColoursByTheCallersRules) {
  const struct {
    CallerPen pen;
    uint8_t attribute;
    std::string sequence;
  } cases[] = {
      {{false, 0x07}, 0x4F, "\x1B[0;1;37;41m"},
      {{false, 0x07}, 0x07, "\x1B[0;37;40m"},
      {{false, 0x07}, 0xC7, "\x1B[0;5;37;41m"},
      {{false, 0x07}, 0x94, "\x1B[0;5;31;44m"},
      {{true, 0x07}, 0x07, ""},
      {{true, 0x07}, 0x0F, "\x1B[1m"},
      {{true, 0x0F}, 0x0E, "\x1B[33m"},
      {{true, 0x0F}, 0x4F, "\x1B[41m"},
      {{true, 0x07}, 0x4F, "\x1B[1;41m"},
      {{true, 0x47}, 0xC7, "\x1B[5m"},
      {{true, 0x0F}, 0x08, "\x1B[30m"},
      {{true, 0x0F}, 0x07, "\x1B[0;37;40m"},
      {{true, 0xC7}, 0x07, "\x1B[0;37;40m"},
      {{true, 0x70}, 0x7F, "\x1B[1;37m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pen.known << " " << int{c.pen.attribute} << " to "
                                      << int{c.attribute});
    EXPECT_EQ(PenChange(c.pen, c.attribute), c.sequence);
    Frames f;
    f.last.pen = c.pen;
    f.Write(f.next, 3, 2, c.attribute, "x");
    EXPECT_EQ(f.Diff(), "\x1B[2;3H" + c.sequence + "x");
    EXPECT_EQ(FrameDiff(f.last, f.next).pen, (CallerPen{true, c.attribute}));
  }
}

// A row whose tail is blank in one attribute is erased to its end when that is shorter;
// the bottom right cell is never written where it is blank, since writing it scrolls a
// DOS-era terminal.
TEST(FrameDiff, EraseToTheEndOfARow) {
  Frames f;
  f.Write(f.last.frame, 10, 3, 0x07, std::string(71, 'x'));
  f.Write(f.next, 10, 3, 0x07, "xy");
  EXPECT_EQ(f.Diff(), "\x1B[3;11Hy\x1B[K");

  Frames corner;
  corner.last.frame.screen.cells[24][79] = {'#', 0x07};
  EXPECT_EQ(corner.Diff(), "\x1B[25;80H\x1B[K");
  corner.next.screen.cells[24][79] = {' ', 0x17};
  EXPECT_EQ(corner.Diff(), "\x1B[25;80H\x1B[44m\x1B[K");
}

// A screen that is mostly new and mostly blank is cleared in its commonest blank
// colours; a few changes are drawn without a clear.
TEST(FrameDiff, ClearWhereMostOfTheScreenChanges) {
  Frames f;
  for (int row = 1; row <= 25; ++row) f.Write(f.last.frame, 1, row, 0x1E, std::string(79, '#'));
  f.Write(f.next, 30, 13, 0x0E, "Vanto");
  EXPECT_EQ(f.Diff(), "\x1B[2J\x1B[13;30H\x1B[1;33mVanto");
}

// What the caller's terminal may do with each C0 byte and DEL instead of showing a
// glyph, from the terminals' own documentation: the VT100 User Guide (table 3-10), the
// VT220 Programmer Reference (table 4-1), xterm's ctlseqs ("single-character
// functions"), SyncTERM's cterm.txt and the ANSI-BBS and Avatar conventions. A VT or an
// xterm ignores every C0 byte it does not act on: the byte shows nothing and the cursor
// stays, so the rest of a run would land one cell to the left.
struct ActingByte {
  uint8_t byte;
  const char* what;
};
constexpr ActingByte kActingBytes[] = {
    {0x00, "NUL: ignored (VT100, VT220, xterm); SyncTERM's doorway mode takes the next byte"},
    {0x01, "SOH: ignored (VT100, xterm)"},
    {0x02, "STX: ignored"},
    {0x03, "ETX: ignored"},
    {0x04, "EOT: ignored"},
    {0x05, "ENQ: sends the answerback message (VT100, VT220, xterm)"},
    {0x06, "ACK: ignored"},
    {0x07, "BEL: rings the bell"},
    {0x08, "BS: cursor left"},
    {0x09, "HT: to the next tab stop"},
    {0x0A, "LF: line feed"},
    {0x0B, "VT: as LF (VT100, VT220, xterm)"},
    {0x0C, "FF: as LF (VT, xterm); clears the screen on ANSI-BBS and Avatar terminals"},
    {0x0D, "CR: to column 1"},
    {0x0E, "SO: invokes G1, line drawing where designated (VT100, xterm)"},
    {0x0F, "SI: invokes G0"},
    {0x10, "DLE: ignored"},
    {0x11, "DC1: XON, resumes transmission (VT100, VT220); flow control on the line"},
    {0x12, "DC2: ignored"},
    {0x13, "DC3: XOFF, stops transmission (VT100, VT220); flow control on the line"},
    {0x14, "DC4: ignored"},
    {0x15, "NAK: ignored"},
    {0x16, "SYN: ignored (VT); starts an Avatar command (^V)"},
    {0x17, "ETB: ignored"},
    {0x18, "CAN: cancels a sequence and shows the error character (VT100)"},
    {0x19, "EM: ignored (VT); Avatar's repeat (^Y)"},
    {0x1A, "SUB: as CAN; a reverse question mark (VT220)"},
    {0x1B, "ESC: begins a sequence"},
    {0x1C, "FS: ignored"},
    {0x1D, "GS: ignored"},
    {0x1E, "RS: ignored"},
    {0x1F, "US: ignored"},
    {0x7F, "DEL: ignored (VT100, VT220, xterm)"},
};

// A CP437 caller gets every one of those bytes as a blank, and every other byte as it
// stands; a control byte where the caller shows a blank already is no change.
TEST(FrameDiff, ControlBytesGoOutAsBlanksToACp437Caller) {
  std::array<bool, 256> acting{};
  for (const ActingByte& a : kActingBytes) {
    SCOPED_TRACE(a.what);
    acting[a.byte] = true;
    EXPECT_EQ(ShownByte(a.byte, CallerCharset::Cp437), ' ');
  }
  for (int byte = 0; byte < 256; ++byte) {
    if (acting[static_cast<size_t>(byte)]) continue;
    EXPECT_EQ(ShownByte(static_cast<uint8_t>(byte)), byte) << byte;
  }
  Frames f;
  f.Write(f.last.frame, 1, 1, 0x07, std::string(12, '.'));
  f.Write(f.next, 1, 1, 0x07, "Form\x0C" "feed\x0B" "VT");
  EXPECT_EQ(f.Diff(), "\x1B[1HForm feed VT");
  Frames same;
  same.next.screen.cells[0][0] = {0x1B, 0x07};
  same.next.screen.cells[0][1] = {0x0C, 0x07};
  EXPECT_EQ(same.Diff(), "");
}

// A UTF-8 caller gets every byte as its glyph: the bytes its driver keeps as controls
// go in a glyph string, NUL as the blank it shows.
TEST(FrameDiff, EveryByteAGlyphForAUtf8Caller) {
  for (int byte = 1; byte < 256; ++byte)
    EXPECT_EQ(ShownByte(static_cast<uint8_t>(byte), CallerCharset::Utf8), byte) << byte;
  EXPECT_EQ(ShownByte(0x00, CallerCharset::Utf8), ' ');
  Frames f;
  f.next.charset = CallerCharset::Utf8;
  f.last.frame.charset = CallerCharset::Utf8;
  const std::string data("a\x00\x07\x08\x09\x0A\x0D\x1B\x7F\x0C\x01\xFE", 12);
  for (size_t i = 0; i < data.size(); ++i)
    f.next.screen.cells[0][i] = {static_cast<uint8_t>(data[i]), 0x07};
  EXPECT_EQ(f.Diff(),
            "\x1B[1Ha \x1B_\x07\x1B\\\x1B_\x08\x1B\\\x1B_\x09\x1B\\\x1B_\x0A\x1B\\"
            "\x1B_\x0D\x1B\\\x1B_\x1B\x1B\\\x7F\x0C\x01\xFE");
}

// Terminals erase in the background colour alone, never blinking: a blinking blank is
// written, an erase or a clear is used only where it gives the cells their attribute.
TEST(FrameDiff, BlinkingBlanksAreWrittenNotErased) {
  Frames tail;
  tail.Write(tail.last.frame, 10, 3, 0x07, std::string(71, 'x'));
  tail.Write(tail.next, 10, 3, 0x07, "xy");
  tail.Write(tail.next, 12, 3, 0xC7, std::string(69, ' '));
  EXPECT_EQ(tail.Diff(), "\x1B[3;11Hy\x1B[5;41m" + std::string(69, ' '));

  // The clear of a first frame whose blanks all blink is in grey on black, and the
  // blanks are written over it; the bottom right cell, never written, is erased in
  // its background.
  SentFrame unknown;
  CallerFrame blinking;
  blinking.cursor_hidden = true;
  ScreenClear(blinking.screen, 0x97);
  std::string want = "\x1B[?25l\x1B[0;37;40m\x1B[2J\x1B[1H\x1B[5;44m" + std::string(80, ' ');
  for (int row = 2; row <= 24; ++row) want += "\x1B[" + std::to_string(row) + "H" + std::string(80, ' ');
  want += "\x1B[25H" + std::string(79, ' ') + "\x1B[K";
  EXPECT_EQ(FrameDiff(unknown, blinking).bytes, want);

  // Where the frame holds both, the clear is in the colours that do not blink.
  Frames mixed;
  for (int row = 1; row <= 25; ++row) mixed.Write(mixed.last.frame, 1, row, 0x07, std::string(79, '#'));
  ScreenClear(mixed.next.screen, 0x17);
  mixed.Write(mixed.next, 1, 1, 0x97, "  ");
  EXPECT_EQ(mixed.Diff(), "\x1B[44m\x1B[2J\x1B[1H\x1B[5m  ");
}

// The bells rung since the last frame go out with the frame; the cursor shows again
// at its place, after the drawing.
TEST(FrameDiff, BellsAndTheCursor) {
  Frames f;
  f.next.screen.bells = 1;
  EXPECT_EQ(f.Diff(), "\x07");
  f.next.screen.bells = 100;
  EXPECT_EQ(f.Diff(), "\x07\x07\x07\x07");

  Frames shown;
  shown.next.cursor_hidden = false;
  ScreenGotoXY(shown.next.screen, 1, 1);
  EXPECT_EQ(shown.Diff(), "\x1B[1H\x1B[?25h");
  shown.last.frame.cursor_hidden = false;
  EXPECT_EQ(shown.Diff(), "");
  shown.Write(shown.next, 5, 5, 0x07, "x");
  ScreenGotoXY(shown.next.screen, 1, 2);
  EXPECT_EQ(shown.Diff(), "\x1B[5;5Hx\x1B[2H");
}

}  // namespace
}  // namespace vanto
