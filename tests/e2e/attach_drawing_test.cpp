// The attached console's drawing through a real terminal emulator: a full picture
// and then a long run of changes always leave the terminal showing exactly the model,
// and a terminal of another size shows the part that fits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "e2e/cp437_glyphs.h"
#include "e2e/virtual_terminal.h"
#include "platform/console_drawing.h"
#include "programs/console_clip.h"

namespace vanto::e2e {
namespace {

// Compares every cell that the terminal and the model share, and the cursor.
void ExpectShows(const VirtualTerminal& terminal, const ConsoleFrame& frame) {
  // The loops stop at the smaller of the two sizes, so a terminal of another size is compared only
  // where both have cells. Terminal positions count from 1, the model's arrays from 0.
  for (int row = 1; row <= std::min(terminal.Rows(), kScreenRows); ++row) {
    for (int col = 1; col <= std::min(terminal.Cols(), kScreenColumns); ++col) {
      const vanto::ScreenCell model = frame.screen.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
      const e2e::ScreenCell seen = terminal.CellAt(row, col);
      const std::string glyph = Utf8(Cp437Glyph(model.character));
      // The attribute byte holds the foreground in its low four bits, the background in the next
      // three and blink in the top bit: 0x9E is foreground 14 on background 1, blinking.
      if (seen.glyph != glyph || seen.fg != (model.attribute & 0x0F) || seen.bg != ((model.attribute >> 4) & 7) ||
          seen.blink != ((model.attribute & 0x80) != 0)) {
        ADD_FAILURE() << "row " << row << " col " << col << ": '" << seen.glyph << "' " << seen.fg << " on "
                      << seen.bg << (seen.blink ? " blinking" : "") << ", wanted '" << glyph << "' attribute "
                      << static_cast<int>(model.attribute);
        // One wrong cell ends the comparison, so a shifted picture gives one failure instead of up
        // to 2000; the cursor is then not compared.
        return;
      }
    }
  }
  EXPECT_EQ(terminal.Cursor(), std::make_pair(static_cast<int>(frame.screen.cursor_row),
                                              static_cast<int>(frame.screen.cursor_column)));
  EXPECT_EQ(terminal.CursorVisible(), frame.cursor_visible);
}

// Characters cover all 256 values, control codes such as 0x1B included, so the drawing has to send
// them as glyphs.
ConsoleFrame RandomFrame(std::mt19937& random) {
  ConsoleFrame frame;
  for (auto& row : frame.screen.cells)
    for (vanto::ScreenCell& cell : row)
      cell = {static_cast<uint8_t>(random() & 0xFF), static_cast<uint8_t>(random() & 0xFF)};
  ScreenGotoXY(frame.screen, static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
  frame.cursor_visible = (random() & 1) != 0;
  return frame;
}

TEST(AttachDrawing, ChangesKeepTheTerminalEqualToTheModel) {
  std::mt19937 random(1954);
  VirtualTerminal terminal(25, 80, ByteEncoding::Utf8);
  ConsoleFrame shown = RandomFrame(random);
  terminal.Feed(DrawFullFrame(shown));
  ExpectShows(terminal, shown);
  // ExpectShows records failures without throwing, and each step builds on the last, so the loop
  // itself must stop after the first mismatch.
  for (int step = 0; step < 300 && !HasFailure(); ++step) {
    SCOPED_TRACE(step);
    ConsoleFrame next = shown;
    switch (random() % 4) {
      case 0:  // a few cells anywhere
        // The count runs from 0 to 5, so a step without any change is tried too.
        for (auto n = random() % 6; n > 0; --n)
          next.screen.cells[random() % 25][random() % 80] = {static_cast<uint8_t>(random() & 0xFF),
                                                            static_cast<uint8_t>(random() & 0xFF)};
        break;
      case 1: {  // teletype text, as the door writes it, scrolling now and then
        next.screen.attribute = static_cast<uint8_t>(random() & 0xFF);
        std::string text;
        for (auto n = random() % 120; n > 0; --n) text.push_back(static_cast<char>(random() & 0xFF));
        ScreenWrite(next.screen, text);
        break;
      }
      case 2:
        ScreenGotoXY(next.screen, static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
        break;
      case 3:
        next.cursor_visible = !next.cursor_visible;
        break;
    }
    terminal.Feed(DrawFrameChanges(shown, next));
    ExpectShows(terminal, next);
    // The next changes are computed against this frame, so it must be what the terminal now shows.
    shown = next;
  }
  EXPECT_EQ(terminal.Title(), "") << "no byte of data acted on the terminal";
}

TEST(AttachDrawing, ATerminalOfAnotherSizeShowsThePartThatFits) {
  std::mt19937 random(437);
  const ConsoleFrame frame = RandomFrame(random);
  for (auto [rows, cols] : {std::pair{25, 60}, std::pair{30, 100}}) {
    SCOPED_TRACE(cols);
    VirtualTerminal terminal(rows, cols, ByteEncoding::Utf8);
    // Leaves text and a blue background behind, so cells outside the new picture show whether the
    // full drawing clears them and resets the colour.
    terminal.Feed("\x1B[44mold picture");
    terminal.Feed(DrawFullFrame(frame));
    // Checking column 1 is enough to catch wrapping: on 60 columns, a row that ran over the edge
    // would put its rest at the start of the next.
    for (int row = 1; row <= kScreenRows; ++row) {
      const auto& cells = frame.screen.cells[static_cast<size_t>(row - 1)];
      EXPECT_EQ(terminal.CellAt(row, 1).glyph, Utf8(Cp437Glyph(cells[0].character))) << "row " << row;
    }
    // The picture is 25 by 80, so on 30 by 100 columns 81 to 100 and row 30 lie outside it.
    if (cols > 80) {
      EXPECT_EQ(terminal.Text(1, 81), std::string(20, ' ')) << "the old picture is cleared";
      EXPECT_EQ(terminal.Text(30), std::string(100, ' '));
      EXPECT_EQ(terminal.CellAt(30, 1).bg, 0);
    }
  }
}

// vanto-console on a terminal smaller than the console: the drawing cut to the terminal
// leaves it showing exactly the cells that fit, the top rows in place and no later row
// (the status bar) drawn over its last one, fed whole or a byte at a time.
TEST(AttachDrawing, ASmallerTerminalShowsTheCellsThatFitAndNoMore) {
  std::mt19937 random(1981);
  ConsoleFrame last = RandomFrame(random);
  const ConsoleFrame next = RandomFrame(random);
  for (auto [rows, cols] : {std::pair{20, 60}, std::pair{24, 80}, std::pair{25, 79}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
    for (const bool bytewise : {false, true}) {
      VirtualTerminal terminal(rows, cols, ByteEncoding::Utf8);
      ConsoleClip clip;
      clip.rows = rows;
      clip.columns = cols;
      const std::string drawing = DrawFullFrame(last) + DrawFrameChanges(last, next);
      if (bytewise) {
        for (const char c : drawing) terminal.Feed(clip.Filter(std::string_view(&c, 1)));
      } else {
        terminal.Feed(clip.Filter(drawing));
      }
      for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
          const vanto::ScreenCell model =
              next.screen.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
          ASSERT_EQ(terminal.CellAt(row, col).glyph, Utf8(Cp437Glyph(model.character)))
              << "row " << row << " col " << col;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vanto::e2e
