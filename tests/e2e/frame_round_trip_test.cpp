// The diff read back by libvterm: from the last frame's picture, the bytes of a diff
// give the next frame cell for cell, glyph and colour (a blank's background and blink),
// whatever the frames hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "e2e/cp437_glyphs.h"
#include "e2e/expected_line.h"
#include "e2e/virtual_terminal.h"
#include "screen/ansi_interpreter.h"
#include "screen/charset_filter.h"
#include "terminal/frame_diff.h"

namespace vanto::e2e {
namespace {

// The first cell where the terminal does not show the frame, or "".
std::string Mismatch(const VirtualTerminal& vt, const CallerFrame& frame) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const vanto::ScreenCell& want = frame.screen.cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
      const e2e::ScreenCell got = vt.CellAt(row, column);
      const std::string glyph = Utf8(Cp437Glyph(ShownByte(want.character, frame.charset)));
      const int fg = want.attribute & 0x0F;
      const int bg = (want.attribute >> 4) & 0x07;
      const bool blink = (want.attribute & 0x80) != 0;
      // A blank shows no foreground.
      if (got.glyph == glyph && (glyph == " " || got.fg == fg) && got.bg == bg && got.blink == blink)
        continue;
      return "row " + std::to_string(row) + " column " + std::to_string(column) + ": want \"" +
             glyph + "\" " + std::to_string(want.attribute) + ", got \"" + got.glyph + "\" " +
             std::to_string(got.fg) + " on " + std::to_string(got.bg) + (got.blink ? " blink" : "");
    }
  }
  if (vt.CursorVisible() == frame.cursor_hidden) return "cursor visibility";
  return "";
}

// One random drawing step on a frame: text, a position, colours, a clear, an erase, a
// backdrop's sequences, a bell.
void RandomStep(std::mt19937& random, CallerFrame& frame, AnsiInterpreter& ansi) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  ScreenModel& screen = frame.screen;
  switch (pick(8)) {
    case 0:
      ScreenGotoXY(screen, 1 + pick(kScreenColumns), 1 + pick(kScreenRows));
      break;
    case 1:
      screen.attribute = static_cast<uint8_t>(pick(256));
      break;
    case 2: {
      std::string text;
      for (int n = pick(90); n > 0; --n) {
        // Letters and blanks mostly, some glyphs from the whole code page.
        const int kind = pick(10);
        text.push_back(static_cast<char>(kind < 5 ? 'a' + pick(26) : kind < 8 ? ' ' : pick(256)));
      }
      ScreenWrite(screen, text);
      break;
    }
    case 3:
      if (pick(6) == 0) ScreenClear(screen, screen.attribute);
      break;
    case 4:
      ScreenClearEol(screen);
      break;
    case 5:
      AnsiFeed(ansi, screen, "\x1B[" + std::to_string(pick(48)) + "m\xDB\xB1 \x1B[" +
                                 std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) +
                                 "H\x1B[K");
      break;
    case 6:
      if (pick(10) == 0) ++screen.bells;
      break;
    default:
      if (pick(10) == 0) frame.cursor_hidden = !frame.cursor_hidden;
      break;
  }
}

// On a BBS terminal, on a VT terminal that acts on or drops every C0 byte, and through
// the driver's UTF-8 conversion, where every byte shows as its glyph.
TEST(FrameRoundTrip, EveryDiffGivesTheNextFrame) {
  const struct {
    const char* name;
    ByteEncoding terminal;
    CallerCharset charset;
  } callers[] = {
      {"BBS terminal", ByteEncoding::Cp437, CallerCharset::Cp437},
      {"VT terminal", ByteEncoding::VtCp437, CallerCharset::Cp437},
      {"UTF-8", ByteEncoding::Utf8, CallerCharset::Utf8},
  };
  for (const auto& caller : callers) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
      SCOPED_TRACE(::testing::Message() << caller.name << " seed " << seed);
      std::mt19937 random(seed);
      VirtualTerminal vt(kScreenRows, kScreenColumns, caller.terminal);
      vt.Feed("what the BBS left\r\n\x1B[1;31;44mon the screen");
      Utf8OutputEncoder driver;
      SentFrame sent;
      CallerFrame next;
      next.charset = caller.charset;
      AnsiInterpreter ansi;
      int bells = 0;
      for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        for (int steps = static_cast<int>(random() % 12); steps > 0; --steps)
          RandomStep(random, next, ansi);
        const FrameBytes diff = FrameDiff(sent, next);
        std::string line = diff.bytes;
        if (caller.charset == CallerCharset::Utf8) {
          line.clear();
          driver.Encode(diff.bytes, line);
        }
        vt.Feed(line);
        const std::string mismatch = Mismatch(vt, next);
        ASSERT_EQ(mismatch, "") << Escaped(diff.bytes);
        bells += static_cast<int>(next.screen.bells - sent.frame.screen.bells);
        ASSERT_EQ(vt.Bells(), bells);
        if (!next.cursor_hidden) {
          ASSERT_EQ(vt.Cursor(), (std::pair<int, int>{next.screen.cursor_row, next.screen.cursor_column}));
        }
        sent = {true, next, diff.pen, diff.cursor_row, diff.cursor_column};
      }
    }
  }
}

// Every byte of the code page in a frame: on a VT terminal the bytes it acts on or drops
// show as blanks and every other cell stands where the frame has it; a UTF-8 caller sees
// every glyph, NUL's blank, BEL's bullet, ESC's arrow and DEL's house included.
TEST(FrameRoundTrip, EveryByteOfTheCodePage) {
  CallerFrame next;
  next.cursor_hidden = true;
  for (int byte = 0; byte < 256; ++byte)
    next.screen.cells[static_cast<size_t>(2 + byte / 64)][static_cast<size_t>(8 + byte % 64)] = {
        static_cast<uint8_t>(byte), 0x1E};
  VirtualTerminal vt(kScreenRows, kScreenColumns, ByteEncoding::VtCp437);
  vt.Feed(FrameDiff(SentFrame{}, next).bytes);
  EXPECT_EQ(Mismatch(vt, next), "");
  EXPECT_EQ(vt.Text(3, 9, 64), std::string(32, ' ') + " !\"#$%&'()*+,-./0123456789:;<=>?");
  EXPECT_EQ(vt.Text(4, 41, 24), "`abcdefghijklmnopqrstuvw");
  EXPECT_EQ(vt.Text(4, 72, 1), " ");

  next.charset = CallerCharset::Utf8;
  VirtualTerminal utf8(kScreenRows, kScreenColumns, ByteEncoding::Utf8);
  Utf8OutputEncoder driver;
  std::string line;
  driver.Encode(FrameDiff(SentFrame{}, next).bytes, line);
  utf8.Feed(line);
  EXPECT_EQ(Mismatch(utf8, next), "");
  EXPECT_EQ(utf8.Text(3, 9, 32), " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(utf8.Text(4, 72, 1), "⌂");
}

}  // namespace
}  // namespace vanto::e2e
