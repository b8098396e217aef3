// The colour sequences of the caller's line. Each one leaves the caller's terminal in
// the whole local attribute (foreground, background, intensity, blink), so the caller
// sees the colours the local console shows; where the terminal's colours are known,
// only what changed is sent.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/frame_diff.h"
#include "terminal/terminal.h"

namespace vanto {

// The SGR sequence that takes the caller's terminal from pen to `attribute` (bits 0-3
// foreground, 4-6 background, 7 blink); empty when the pen is known to hold it already.
// A reset then the whole attribute where intensity or blink must go off, or nothing is
// known: a DOS-era terminal knows no SGR 22 or 25, and normal intensity is never asked
// for as SGR 2, which today's terminals draw faint.
std::string PenChange(const CallerPen& pen, uint8_t attribute);

// The attribute a colour operation starts from: the local console's, which the caller's
// screen follows; in RemoteOnly mode, where the local attribute stands still, the
// caller's screen's own.
uint8_t ColourBase(Terminal& term);

}  // namespace vanto
