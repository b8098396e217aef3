// Code page 437 as a caller's BBS terminal shows it: every byte's glyph as Unicode.
// The end-to-end tests keep this table of their own, so that what they see does not
// depend on the door's own conversion.
#pragma once

#include <string>
#include <string_view>

namespace vanto::e2e {

// The Unicode code point of the glyph of a CP437 byte (0x00 is a blank, 0x1B is ←).
char32_t Cp437Glyph(unsigned char byte);

// UTF-8 of one code point.
std::string Utf8(char32_t code_point);

// The UTF-8 text of CP437 bytes, every byte shown as its glyph.
std::string Cp437Text(std::string_view cp437);

// What a caller's CP437 terminal is fed: NUL, BEL, BS, HT, LF, CR and ESC stay controls,
// every other byte becomes the UTF-8 of its glyph (01h as a smiling face).
std::string Cp437Stream(std::string_view cp437);

// What a VT terminal set to code page 437 is fed: bytes 80h-FFh become the UTF-8 of
// their glyphs, every byte below stays as it is, to act on or to drop.
std::string VtCp437Stream(std::string_view cp437);

}  // namespace vanto::e2e
