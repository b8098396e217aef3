/*
 * Checks both directions of the CP437 conversion: bytes for the terminal become UTF-8, and UTF-8
 * from the keyboard becomes CP437 bytes. Each test walks a table and converts a row twice, once in
 * a single call and once byte by byte. Both runs must match the expected text, so the way a stream
 * is cut into pieces may not change the result.
 */
#include "platform/charset_filter.h"

#include <string>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

struct OutCase {
  std::string cp437;
  std::string utf8;
};

TEST(CharsetFilter, Cp437GoesOutAsUtf8WithControlBytesAsTheyStand) {
  const OutCase cases[] = {
      {"Area 1", "Area 1"},
      {"\x1B[0;1;37;41m\r\n", "\x1B[0;1;37;41m\r\n"},    // the terminal must obey escapes
      {std::string("\x01\x07\x08\x7F\0", 5), std::string("\x01\x07\x08\x7F\0", 5)},
      {"\xB0\xB1\xB2\xDB", "\u2591\u2592\u2593\u2588"},   // shades and full block
      {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},              // double box corners
      {"\x82\x9C\xE1\xFE\xFF", "\u00E9\u00A3\u00DF\u25A0\u00A0"},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.cp437);
    std::string whole;
    AppendCp437AsUtf8(whole, c.cp437);
    EXPECT_EQ(whole, c.utf8);
    std::string piecewise;
    // The explicit length of 1 carries the NUL of the control byte row through as a real byte.
    for (char byte : c.cp437) AppendCp437AsUtf8(piecewise, std::string(1, byte));
    EXPECT_EQ(piecewise, c.utf8);
  }
}

struct InCase {
  std::string name;
  std::string utf8;
  std::string cp437;
};

TEST(CharsetFilter, Utf8InputComesBackAsCp437) {
  const InCase cases[] = {
      {"ascii", "q\r", "q\r"},
      {"arrow key sequence", "\x1B[A", "\x1B[A"},
      {"two-byte letters", "\u00E9\u00FC\u00C7", "\x82\x81\x80"},
      {"three-byte glyphs", "\u2591\u2588\u25A0", "\xB0\xDB\xFE"},
      {"no CP437 byte: dropped", "a\u20AC\U0001F600b", "ab"},
      {"glyph of a control byte: dropped", "\u2190\u263A", ""},
      {"cut sequence then ascii", "\xC3" "A", "A"},
      {"stray continuation byte", "\x80x", "x"},
  };
  for (const InCase& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8InputDecoder whole;
    std::string out;
    whole.Feed(c.utf8, out);
    EXPECT_EQ(out, c.cp437);
    // A fresh decoder, because it keeps an unfinished sequence between calls: E2 and 96 give
    // nothing yet, and 91 completes U+2591 as B0.
    Utf8InputDecoder split;
    std::string piecewise;
    for (char byte : c.utf8) split.Feed(std::string(1, byte), piecewise);
    EXPECT_EQ(piecewise, c.cp437);
  }
}

}  // namespace
}  // namespace vanto::testing
