/*
 * Checks the CP437 table in both directions and the UTF-8 coding built on it. Cp437ToUnicode,
 * UnicodeToCp437 and AppendUtf8 are tried on single characters, Cp437ToUtf8 on strings, and
 * Utf8Decoder is fed byte by byte through the Decode helper. The last test joins the parts: byte
 * to glyph, glyph to UTF-8, and back again.
 */
#include "screen/cp437.h"

#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

TEST(Cp437, GlyphsOfTheControlAndUpperBytes) {
  struct Case { uint8_t byte; char32_t glyph; };
  // Control bytes have glyphs here instead of their effect: 0Ah is a picture and not a line feed.
  // FFh is the no-break space, which keeps it apart from the 20h blank.
  const std::vector<Case> cases = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'},
      {0x10, U'►'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'},
      {0x82, U'é'}, {0x9E, U'₧'}, {0xA9, U'⌐'}, {0xAE, U'«'}, {0xAF, U'»'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'},
      {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph);
  }
}

// Every byte comes back from its glyph; only NUL shares its blank with the space.
TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  std::set<char32_t> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(byte));
    glyphs.insert(glyph);
    std::optional<uint8_t> back = UnicodeToCp437(glyph);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, byte == 0x00 ? 0x20 : byte);
  }
  // 256 bytes less the one blank that NUL and the space have in common; a second pair sharing a
  // glyph would lower the count.
  EXPECT_EQ(glyphs.size(), 255u);
}

TEST(Cp437, CharactersWithoutAByteAndAliases) {
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'😀').has_value());
  // 0Ah therefore has two characters that lead to it, the line feed itself and the glyph that
  // Cp437ToUnicode gives for it.
  EXPECT_EQ(UnicodeToCp437(U'\n'), 0x0A);  // plain ASCII is itself
  // The Greek letters beta and mu are accepted for the bytes whose own glyphs are the sharp s and
  // the micro sign, which are different code points.
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'μ'), 0xE6);
}

TEST(Cp437, Utf8Encoding) {
  struct Case { char32_t character; std::string utf8; };
  // Takes the edges of the lengths: U+07FF is the last character of two bytes and U+FFFF the last
  // of three. Values that are no character come out as EF BF BD, the coding of U+FFFD.
  const std::vector<Case> cases = {
      {U'A', "A"},
      {U'é', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'■', "\xE2\x96\xA0"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'😀', "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no character
      {0x110000, "\xEF\xBF\xBD"},  // past the last one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.character));
    std::string out;
    AppendUtf8(out, c.character);
    EXPECT_EQ(out, c.utf8);
  }
  EXPECT_EQ(Cp437ToUtf8("\xFE Error - \x01\x1B"), "■ Error - ☺←");
}

std::vector<char32_t> Decode(std::string_view bytes) {
  Utf8Decoder decoder;
  std::vector<char32_t> out;
  for (char byte : bytes) {
    char32_t character = 0;
    // The character is taken only when Feed returns true, so bytes that complete nothing,
    // including a sequence cut off at the end, leave no entry.
    if (decoder.Feed(static_cast<uint8_t>(byte), character)) out.push_back(character);
  }
  return out;
}

TEST(Cp437, Utf8DecoderDropsMalformedInput) {
  struct Case { std::string name; std::string bytes; std::vector<char32_t> characters; };
  // The x behind the malformed bytes proves that the decoder recovers and does not swallow what
  // follows. A new lead byte ends the old sequence and begins its own: E2 is lost, but C3 A9 still
  // gives é.
  const std::vector<Case> cases = {
      {"ascii", "ab", {U'a', U'b'}},
      {"two to four bytes", "\xC3\xA9\xE2\x96\xA0\xF0\x9F\x98\x80", {U'é', U'■', U'😀'}},
      {"stray continuation", "\x80\xBF" "a", {U'a'}},
      {"cut short by ascii", "\xC3" "a", {U'a'}},
      {"cut short by a new lead", "\xE2\xC3\xA9", {U'é'}},
      {"overlong two bytes", "\xC0\x80\xC1\xBF" "x", {U'x'}},
      {"overlong three bytes", "\xE0\x80\xAF" "x", {U'x'}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF" "x", {U'x'}},
      {"surrogate", "\xED\xA0\x80" "x", {U'x'}},
      {"past U+10FFFF", "\xF4\x90\x80\x80" "x", {U'x'}},
      {"invalid leads", "\xF8\xFE\xFF" "x", {U'x'}},
      {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.characters);
  }
}

TEST(Cp437, Utf8DecoderSurvivesAnyBytesAndGivesOnlyCharacters) {
  std::mt19937 random(1954);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int i = 0; i < 32; ++i) {
      // Mostly bytes that take part in sequences, so that some complete.
      uint32_t pick = random() % 4;
      // About a quarter of the bytes are arbitrary, a quarter are continuation bytes 80h to BFh,
      // and half are lead bytes C2h to F4h.
      bytes.push_back(static_cast<char>(pick == 0 ? random() % 256 : pick == 1 ? 0x80 + random() % 64 : 0xC2 + random() % 51));
    }
    for (char32_t character : Decode(bytes)) {
      ASSERT_LE(character, 0x10FFFFu);
      ASSERT_FALSE(character >= 0xD800 && character <= 0xDFFF);
    }
  }
  // Whatever came before, a whole character that follows ASCII is decoded.
  EXPECT_EQ(Decode("\xE2\x96" "a\xE2\x96\xA0").back(), U'■');
}

TEST(Cp437, EveryGlyphDecodesFromItsUtf8) {
  // Starts at 1 because NUL becomes a blank and would come back as 20h.
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    std::vector<char32_t> characters = Decode(utf8);
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(UnicodeToCp437(characters[0]), byte);
  }
}

}  // namespace
}  // namespace vanto::testing
