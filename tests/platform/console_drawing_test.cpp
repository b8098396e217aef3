// The attached console's drawing, byte for byte where the bytes are fixed, and the
// promise that no byte of the screen ever reaches the terminal as a control.
#include "platform/console_drawing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "screen/cp437.h"

namespace vanto::testing {
namespace {

TEST(ConsoleDrawing, AttributesAsSgrFromAReset) {
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {0x07, "\x1B[0;37;40m"},    // light grey on black
      {0x70, "\x1B[0;30;47m"},    // the status bar
      {0x1F, "\x1B[0;97;44m"},    // white on blue
      {0x4E, "\x1B[0;93;41m"},    // yellow on red
      {0x08, "\x1B[0;90;40m"},    // dark grey
      {0xE3, "\x1B[0;5;36;43m"},  // blinking cyan on brown
  };
  for (const auto& [attribute, sequence] : cases) {
    SCOPED_TRACE(static_cast<int>(attribute));
    EXPECT_EQ(AttributeSequence(attribute), sequence);
  }
}

struct ChangeCase {
  const char* name;
  void (*change)(ConsoleFrame&);
  std::string bytes;
};

TEST(ConsoleDrawing, ChangesSendOnlyWhatDiffers) {
  const std::vector<ChangeCase> cases = {
      {"nothing", [](ConsoleFrame&) {}, ""},
      {"the cursor moved", [](ConsoleFrame& f) { ScreenGotoXY(f.screen, 10, 5); }, "\x1B[5;10H"},
      {"the cursor hidden", [](ConsoleFrame& f) { f.cursor_visible = false; }, "\x1B[?25l"},
      {"the bell", [](ConsoleFrame& f) { ScreenWrite(f.screen, "\a\a"); }, "\a"},
      {"two cells in two colours",
       [](ConsoleFrame& f) {
         ScreenGotoXY(f.screen, 3, 2);
         f.screen.attribute = 0x1F;
         ScreenWrite(f.screen, "A");
         f.screen.attribute = 0x70;
         ScreenWrite(f.screen, "\xFE");
       },
       "\x1B[?25l\x1B[?7l\x1B[2;3H\x1B[0;97;44mA\x1B[0;30;47m\xE2\x96\xA0\x1B[0m\x1B[?7h\x1B[2;5H\x1B[?25h"},
      {"two runs on one row, the cursor kept hidden",
       [](ConsoleFrame& f) {
         f.cursor_visible = false;
         ScreenGotoXY(f.screen, 1, 1);
         ScreenWrite(f.screen, "x");
         ScreenGotoXY(f.screen, 80, 1);
         ScreenWrite(f.screen, "y");
       },
       "\x1B[?25l\x1B[?7l\x1B[1;1H\x1B[0;37;40mx\x1B[1;80Hy\x1B[0m\x1B[?7h\x1B[2;1H"},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFrame last;
    ConsoleFrame next = last;
    c.change(next);
    EXPECT_EQ(DrawFrameChanges(last, next), c.bytes);
  }
}

TEST(ConsoleDrawing, AFullFrameClearsDrawsEveryCellAndPlacesTheCursor) {
  ConsoleFrame frame;
  ScreenGotoXY(frame.screen, 7, 3);
  frame.cursor_visible = false;
  std::string bytes = DrawFullFrame(frame);
  EXPECT_TRUE(bytes.starts_with("\x1B[?25l\x1B[?7l\x1B[0m\x1B[2J\x1B[1;1H\x1B[0;37;40m" + std::string(80, ' ') +
                                "\x1B[2;1H"));
  EXPECT_TRUE(bytes.ends_with(std::string(80, ' ') + "\x1B[0m\x1B[?7h\x1B[3;7H")) << bytes.substr(bytes.size() - 40);
  frame.cursor_visible = true;
  EXPECT_TRUE(DrawFullFrame(frame).ends_with("\x1B[3;7H\x1B[?25h"));
}

// Every byte of the model, the escape among them, as a glyph: the drawing's only
// controls are its own CSI sequences, whose parameters are digits, ';' and '?'.
TEST(ConsoleDrawing, NoByteOfTheScreenIsAControl) {
  ConsoleFrame blank;
  ConsoleFrame frame;
  for (int byte = 0; byte < 256; ++byte) {
    ScreenCell& cell = frame.screen.cells[static_cast<size_t>(byte / 80)][static_cast<size_t>(byte % 80)];
    cell.character = static_cast<uint8_t>(byte);
    cell.attribute = static_cast<uint8_t>(255 - byte);
  }
  for (const std::string& bytes : {DrawFullFrame(frame), DrawFrameChanges(blank, frame)}) {
    size_t escapes = 0;
    Utf8Decoder decoder;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t byte = static_cast<uint8_t>(bytes[i]);
      if (byte == 0x1B) {
        ++escapes;
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
        size_t end = i + 2;
        while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';' ||
                                      bytes[end] == '?'))
          ++end;
        ASSERT_LT(end, bytes.size());
        ASSERT_TRUE(bytes[end] == 'm' || bytes[end] == 'H' || bytes[end] == 'J' || bytes[end] == 'h' ||
                    bytes[end] == 'l')
            << "at " << i;
        i = end;
        continue;
      }
      ASSERT_GE(byte, 0x20) << "a control byte at " << i;
      char32_t character = 0;
      if (decoder.Feed(byte, character)) {
        ASSERT_FALSE(character >= 0x7F && character < 0xA0) << "a C1 control at " << i;
      }
    }
    EXPECT_GT(escapes, 0u);
    // The glyphs of control bytes and of the upper half are there.
    for (int byte : {0x01, 0x1B, 0x7F, 0x9B, 0xFE}) {
      std::string glyph;
      AppendUtf8(glyph, Cp437ToUnicode(static_cast<uint8_t>(byte)));
      EXPECT_NE(bytes.find(glyph), std::string::npos) << byte;
    }
  }
}

}  // namespace
}  // namespace vanto::testing
