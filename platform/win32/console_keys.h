// The Win32 console's key events as PC keys: a character as its CP437 byte (none when
// CP437 has no such glyph), the extended keys as 0 followed by the PC scan code. Pure,
// so a test hands in the records the console would give.
#pragma once

#include <windows.h>

#include <string>

namespace vanto {

// The key bytes of one input record: empty for a release, a lone modifier or anything
// that is not a key; a repeated key gives its bytes as often as it repeats.
std::string ConsoleKeyBytes(const INPUT_RECORD& record);

}  // namespace vanto
