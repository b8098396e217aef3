// Code page 437 and Unicode: the glyph of every byte (0x01 is a smiling face, 0x1B a
// left arrow, 0xFE a black square), the byte of a Unicode character, and UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vanto {

// The glyph that the PC shows for the byte; 0x00 shows as a blank (U+0020), 0xFF as
// a no-break space.
char32_t Cp437ToUnicode(uint8_t byte);
// The CP437 byte that shows the character, if any. Plain ASCII maps to itself.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);
// CP437 bytes as UTF-8 text (every byte as its glyph).
std::string Cp437ToUtf8(std::string_view bytes);

// A streaming UTF-8 decoder: Feed returns true when a character is complete.
// Malformed sequences (stray continuation bytes, overlong forms, surrogates, values
// past U+10FFFF) are dropped; a byte that breaks off a sequence starts afresh.
struct Utf8Decoder {
  char32_t pending = 0;
  uint8_t needed = 0;  // continuation bytes still to come
  uint8_t length = 0;  // bytes of the sequence under way
  bool Feed(uint8_t byte, char32_t& character);
};

}  // namespace vanto
