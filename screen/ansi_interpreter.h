// The stand-in for the DOS ANSI console driver: bytes written to CON are interpreted
// into the screen model. Cursor positioning and moves, erase, colours and cursor save
// are acted on; every other escape sequence is swallowed whole, and all other bytes
// are teletype output. Like the DOS driver it keeps an attribute of its own, which
// the direct-video attribute does not share; the cursor is the screen's one cursor.
// Pure: a write split anywhere gives the same screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/colour_order.h"
#include "screen/screen_model.h"

namespace vanto {

inline constexpr int kAnsiMaxParameters = 16;
inline constexpr uint16_t kAnsiMaxParameterValue = 9999;  // larger values are held here

struct AnsiInterpreter {
  enum class State : uint8_t { Ground, Escape, EscapeIntermediate, Csi };
  State state = State::Ground;
  // Parameters of the sequence under way; count is how many have begun.
  std::array<uint16_t, kAnsiMaxParameters> parameters{};
  uint8_t count = 0;
  bool unsupported = false;  // a private marker or an intermediate: swallow the sequence
  uint8_t attribute = 0x07;  // the driver's current attribute
  bool reversed = false;     // SGR 7 is in force
  uint8_t saved_column = 1;
  uint8_t saved_row = 1;
};

void AnsiFeed(AnsiInterpreter& ansi, ScreenModel& screen, std::string_view bytes);

}  // namespace vanto
