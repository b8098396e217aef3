// The local screen as an ANSI terminal in UTF-8 draws it: the bytes that bring a
// terminal from one picture of the screen model to the next. Pure, so the attached
// console's output is tested against a terminal emulator and fuzzed directly.
// Every cell goes out as the glyph of its CP437 byte; the only control bytes in the
// output are the drawing's own (CSI sequences and BEL), never a byte of the model.
#pragma once

#include <string>

#include "screen/screen_model.h"

namespace vanto {

// What a terminal shows of the console: the cells, the cursor and whether it is shown.
struct ConsoleFrame {
  ScreenModel screen;
  bool cursor_visible = true;
  bool operator==(const ConsoleFrame&) const = default;
};

// Everything, for a terminal whose picture is unknown: the screen is cleared and all
// 80 x 25 cells drawn, then the cursor placed and shown or hidden.
std::string DrawFullFrame(const ConsoleFrame& frame);

// Only what differs between last (what the terminal shows) and next: the changed cells,
// the cursor when it moved or a cell was drawn, its visibility when that changed, and
// one BEL when the model rang the bell since. Empty when nothing changed.
std::string DrawFrameChanges(const ConsoleFrame& last, const ConsoleFrame& next);

// The SGR sequence of a PC attribute: colours as ANSI colours (a bright foreground in
// the 90-97 range), blink as blink, always from a reset so nothing else carries over.
std::string AttributeSequence(uint8_t attribute);

}  // namespace vanto
