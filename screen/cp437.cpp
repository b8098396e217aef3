#include "screen/cp437.h"

#include <array>

namespace vanto {
namespace {

// The glyphs of 00h-1Fh (the PC shows control bytes as pictures), then of 7Fh-FFh.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

constexpr std::array<char32_t, 129> kHighGlyphs = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Characters that other code pages and fonts use for the same glyph.
struct Alias {
  char32_t character;
  uint8_t byte;
};
constexpr std::array<Alias, 6> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign
    {0x2211, 0xE4},  // n-ary summation
    {0x2208, 0xEE},  // element of
    {0x2205, 0xED},  // empty set
}};

// Smallest code point of a sequence of 2, 3 and 4 bytes; anything below is overlong.
constexpr std::array<char32_t, 5> kMinimumOfLength = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < 0x7F) return byte;
  return kHighGlyphs[static_cast<size_t>(byte - 0x7F)];
}

std::optional<uint8_t> UnicodeToCp437(char32_t character) {
  if (character < 0x80) return static_cast<uint8_t>(character);
  for (size_t i = 1; i < kLowGlyphs.size(); ++i)
    if (kLowGlyphs[i] == character) return static_cast<uint8_t>(i);
  for (size_t i = 0; i < kHighGlyphs.size(); ++i)
    if (kHighGlyphs[i] == character) return static_cast<uint8_t>(0x7F + i);
  for (const Alias& alias : kAliases)
    if (alias.character == character) return alias.byte;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t character) {
  if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) character = 0xFFFD;
  auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

bool Utf8Decoder::Feed(uint8_t byte, char32_t& character) {
  if (needed > 0 && (byte & 0xC0) == 0x80) {
    pending = (pending << 6) | (byte & 0x3Fu);
    if (--needed > 0) return false;
    bool valid = pending >= kMinimumOfLength[length] && pending <= 0x10FFFF &&
                 !(pending >= 0xD800 && pending <= 0xDFFF);
    if (!valid) return false;
    character = pending;
    return true;
  }
  // Anything else ends an unfinished sequence, which is dropped; the byte starts afresh.
  needed = 0;
  if (byte < 0x80) {
    character = byte;
    return true;
  }
  if ((byte & 0xE0) == 0xC0) {
    pending = byte & 0x1Fu;
    length = 2;
  } else if ((byte & 0xF0) == 0xE0) {
    pending = byte & 0x0Fu;
    length = 3;
  } else if ((byte & 0xF8) == 0xF0) {
    pending = byte & 0x07u;
    length = 4;
  } else {
    return false;  // a stray continuation byte or F8h-FFh
  }
  needed = static_cast<uint8_t>(length - 1);
  return false;
}

}  // namespace vanto
