// The local console's cursor, character width and ANSI driver, the BIOS screen calls,
// and the waits: each a pass over the caller's line first.
#pragma once

#include <cstdint>

#include "terminal/terminal.h"

namespace vanto {

void HideCursor(Terminal& term);
void RestoreCursor(Terminal& term);
// A pass (the frame is presented), the wait, then the carrier test of a line in use:
// a hang-up during a wait ends the door at once.
void WaitMs(Terminal& term, uint16_t milliseconds);
void SetCharWidth(Terminal& term, uint8_t dots);
bool AnsiDriverPresent(Terminal& term);
// A pass (the frame is presented unless a key waits or the caller has one in hand),
// then waits until something arrives, or at most longest_wait_ms.
void ReleaseTimeSlice(Terminal& term, uint32_t longest_wait_ms = kWaitWithoutLimit,
                      bool key_in_hand = false);
void BiosClearScreen(Terminal& term);
void BiosGotoXY(Terminal& term, uint8_t x, uint8_t y);

}  // namespace vanto
