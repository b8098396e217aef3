// The caller's screen as a value: what the door has drawn for the caller (a frame),
// what the caller's terminal was last sent, and the pure diff between the two that
// gives the bytes which turn one into the other.
#pragma once

#include <cstdint>
#include <string>

#include "screen/screen_model.h"

namespace vanto {

// The caller's SGR state: the local attribute it stands for (bits 0-3 foreground, 4-6
// background, 7 blink), or unknown (the terminal's own defaults, or anything).
struct CallerPen {
  bool known = false;
  uint8_t attribute = 0x07;
  bool operator==(const CallerPen&) const = default;
};

// How the caller's line carries a cell's byte.
enum class CallerCharset : uint8_t {
  // As it stands, to a terminal that may be a VT, an xterm or an ANSI-BBS one: every C0
  // byte and DEL goes out as a blank, since one terminal or another acts on each of
  // them or drops it without moving on.
  Cp437,
  // Through the driver's conversion to UTF-8, which shows every byte as its glyph.
  Utf8,
};

// What the door means the caller to see: the cells, the bells rung so far (a count,
// ScreenModel::bells), whether the cursor shows and how the caller's line carries the
// cells. The screen's cursor is where it is put when it shows.
struct CallerFrame {
  ScreenModel screen;
  bool cursor_hidden = false;
  CallerCharset charset = CallerCharset::Cp437;
  bool operator==(const CallerFrame&) const = default;
};

// What the caller's terminal holds once the bytes queued so far have arrived.
struct SentFrame {
  bool known = false;  // false until the first frame: the terminal shows the BBS's screen
  CallerFrame frame;
  CallerPen pen;
  // Where the terminal's cursor stands after them (from 1); row 0 where it is not known.
  int cursor_row = 0;
  int cursor_column = 0;
};

struct FrameBytes {
  std::string bytes;
  CallerPen pen;  // the caller's SGR state after them
  int cursor_row = 0;
  int cursor_column = 0;
};

// The bytes that take a terminal showing last to next: only the cells that differ,
// each run from its own cursor position, colours by the caller's colour rules, a
// clear or an erase where it is cheaper and gives the cells their attribute (always a
// clear when last is unknown), and one BEL for each bell rung since. Every cell goes out
// as a glyph: to a CP437 caller a byte a terminal would act on instead of showing goes
// out as a blank; to a UTF-8 caller the bytes the driver keeps as controls go out in a
// glyph string (kGlyphStringStart), which the driver shows as glyphs.
FrameBytes FrameDiff(const SentFrame& last, const CallerFrame& next);

// The byte a cell shows as on the caller's terminal.
uint8_t ShownByte(uint8_t character, CallerCharset charset = CallerCharset::Cp437);

}  // namespace vanto
