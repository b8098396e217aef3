// Presenting the caller's frame at each pass, and the last bytes at the end of the call.
#pragma once

#include <cstdint>

#include "terminal/terminal.h"

namespace vanto {

// A pass hands the driver what it has not taken of the bytes queued before; once the
// line has carried them (nothing queued, status transmit-empty) the frame's diff
// against what the caller was last sent is queued and handed out. A frame due before that is never sent: the next
// pass sends the latest. With keys_first, a key waiting holds the frame back, so that
// every key already there is acted on first.
void PresentFrame(Terminal& term, bool keys_first);
// The end of the call, after what the line still carries: the terminal reset to its own
// defaults (SGR 0), then cleared and homed, so that it is left cleared in its own
// colours, and its cursor shown unless the frame hides it; the frame's cells are not
// drawn. All handed to the driver, bounded in time.
void PresentLastFrame(Terminal& term);
// Everything queued handed to the driver while the carrier holds, for at most
// kLastBytesLimitMs.
void HandOutQueued(Terminal& term);
inline constexpr uint32_t kLastBytesLimitMs = 2000;

}  // namespace vanto
