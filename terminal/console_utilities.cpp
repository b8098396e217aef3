/*
 * Wraps the local console's BIOS, VGA and multiplex calls, and has the waits present the caller's
 * frame before the program pauses. Cursor visibility is kept twice: as the local shape, and as a
 * flag that reaches the caller with the next frame presented.
 */
#include <cstdint>
#include <string>

#include "terminal/caller_line.h"
#include "terminal/console_utilities.h"
#include "terminal/fossil_requests.h"

namespace vanto {

// The caller's cursor follows the local one: hidden while the screen is up.
void HideCursor(Terminal& term) {
  // There is room for one shape: a second hide before the restore would overwrite it.
  term.SavedCursorShape = term.platform.BiosGetCursorShape();
  term.platform.BiosSetCursorShape(0xFFFF);
  term.caller.next.cursor_hidden = true;
}

void RestoreCursor(Terminal& term) {
  term.platform.BiosSetCursorShape(term.SavedCursorShape);
  term.caller.next.cursor_hidden = false;
}

void WaitMs(Terminal& term, uint16_t milliseconds) {
  PresentFrame(term, false);
  // BiosWait takes microseconds; the longest wait, 65535 ms, makes 65,535,000 and still fits 32
  // bits.
  term.platform.BiosWait(static_cast<uint32_t>(milliseconds) * 1000u);
  if (CallerInUse(term) && !FossilCarrier(term)) CarrierLossStop(term);
}

void SetCharWidth(Terminal& term, uint8_t dots) { term.platform.VgaSetCharWidth(dots); }

bool AnsiDriverPresent(Terminal& term) {
  return term.platform.MultiplexAnsiInstallCheck() == 0xFF;
}

void ReleaseTimeSlice(Terminal& term, uint32_t longest_wait_ms, bool key_in_hand) {
  if (!key_in_hand) PresentFrame(term, true);
  term.platform.MultiplexReleaseTimeSlice(longest_wait_ms);
}

void BiosClearScreen(Terminal& term) {
  term.platform.BiosScrollClear(0x07);
  term.platform.BiosSetCursorPosition(0, 0);
}

// x and y count from 1, the BIOS from 0 with the row first: x 5, y 2 becomes row 1, column 4.
void BiosGotoXY(Terminal& term, uint8_t x, uint8_t y) {
  term.platform.BiosSetCursorPosition(static_cast<uint8_t>(y - 1), static_cast<uint8_t>(x - 1));
}

}  // namespace vanto
