// The diff of two frames, byte for byte: only what differs, each run from its own
// cursor position, colours by the caller's colour rules, a clear or an erase to the end
// of a row where they are cheaper, and never a byte a terminal would act on.
#include <gtest/gtest.h>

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

// Bytes a terminal acts on go out as blanks: no data byte reaches the caller as a
// control; the glyphs of code page 437 go out as they are.
TEST(FrameDiff, ControlBytesGoOutAsBlanks) {
  Frames f;
  f.Write(f.last.frame, 1, 1, 0x07, std::string(13, '.'));
  const std::string data = std::string("a\x00\x07\x08\x09\x0A\x0D\x1B\x7F", 9) + "\x01\x18\xFE" "b";
  for (size_t i = 0; i < data.size(); ++i)
    f.next.screen.cells[0][i] = {static_cast<uint8_t>(data[i]), 0x07};
  EXPECT_EQ(f.Diff(), "\x1B[1H" + std::string("a        \x01\x18\xFE" "b"));
  for (int byte : {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B, 0x7F})
    EXPECT_EQ(ShownByte(static_cast<uint8_t>(byte)), ' ');
  // A control byte where the caller shows a blank already is no change.
  Frames same;
  same.next.screen.cells[0][0] = {0x1B, 0x07};
  EXPECT_EQ(same.Diff(), "");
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
