// The text helpers: numbers padded in front, fields of fixed width, ASCII lower case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace vanto {

// Decimal text of value with blanks in front up to width; never cut.
std::string FormatNumber(int32_t value, uint8_t width);
// Exactly width characters at the cursor: the text cut, or followed by blanks.
void WriteField(Terminal& term, std::string_view text, uint8_t width);
// A to Z as a to z, every other byte as it stands (CP437 letters above 7Fh included).
std::string AsciiLowerCase(std::string text);

}  // namespace vanto
