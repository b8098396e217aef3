// What an ANSI caller receives, read as the tests need it: the caller's screen against
// the sysop's, the bytes of the screen preparation on a line that carries everything at
// once, the end of the call, the colour parameters on a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/virtual_terminal.h"

namespace vanto::e2e {

// The first cell of rows 1 to 23 where the two screens differ, or "" when none does:
// the glyph, the background, blink and, where a glyph shows, the foreground. A CP437
// caller shows a blank where the sysop sees the glyph of a C0 byte or DEL.
std::string FirstDifference(const VirtualTerminal& caller, const VirtualTerminal& sysop);

// Waits until the caller's screen shows text and is the sysop's screen, the two status
// rows aside: the frame the door drew has reached the caller whole.
bool WaitForCallersFrame(DoorSession& door, std::string_view text);

// The bytes of the intro (the clear and the banner's sweeps) on a line that carries
// every frame at once.
size_t IntroByteCount();

// How every call ends: the terminal's own colours, a clear in them, the cursor home and
// shown again.
inline constexpr std::string_view kEndOfCall = "\x1B[0m\x1B[2J\x1B[H\x1B[?25h";

// The parameters of every SGR on a caller's line, in order.
std::vector<std::string> SgrParameters(std::string_view line);

// Bytes shown readably in a failure message: ESC as \e, other controls as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace vanto::e2e
