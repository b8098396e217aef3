/*
 * Checks the two directions of a caller's line: Utf8OutputEncoder turns CP437 bytes with their
 * control sequences into UTF-8, and Utf8InputDecoder turns typed UTF-8 back into CP437. Both
 * append to a string the caller passes and keep unfinished input between calls. The tables
 * therefore state the result for whole strings, and the same or similar input is then fed in
 * pieces and must give the same bytes.
 */
#include "screen/charset_filter.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

struct OutCase {
  const char* name;
  std::string cp437;
  std::string utf8;
};

// A new encoder for each call, so an unfinished sequence or glyph string in one case cannot leak
// into the next.
std::string EncodeWhole(std::string_view cp437) {
  Utf8OutputEncoder encoder;
  std::string out;
  encoder.Encode(cp437, out);
  return out;
}

// A parameter of leading zeros and a 2, length bytes in all: SGR 2 all the same.
std::string PaddedTwo(size_t length) { return std::string(length - 1, '0') + "2"; }

TEST(CharsetFilter, Cp437GoesOutAsUtf8Glyphs) {
  // The string of acting bytes is built with an explicit length of 6, because it ends in a NUL
  // that a plain literal would lose.
  const OutCase cases[] = {
      {"ascii", "Area 1", "Area 1"},
      {"arrows of the help line", "\x10\x11\x18\x19", "\u25BA\u25C4\u2191\u2193"},
      {"other control bytes as glyphs", "\x01\x0C\x12\x1A\x1F\x7F",
       "\u263A\u2640\u2195\u2192\u25BC\u2302"},
      {"the bytes that act stay", std::string("\x07\x08\t\n\r\0", 6),
       std::string("\x07\x08\t\n\r\0", 6)},
      {"shades and full block", "\xB0\xB1\xB2\xDB", "\u2591\u2592\u2593\u2588"},
      {"double box corners", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"letters and signs", "\x82\x9C\xE1\xFE\xFF", "\u00E9\u00A3\u00DF\u25A0\u00A0"},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeWhole(c.cp437), c.utf8);
  }
}

TEST(CharsetFilter, ControlSequencesGoOutAsTodaysTerminalsReadThem) {
  const OutCase cases[] = {
      {"normal intensity colours", "\x1B[0;2;37;40m", "\x1B[0;22;37;40m"},
      {"blinking background", "\x1B[5;2;37;41m", "\x1B[5;22;37;41m"},
      {"bright colours unchanged", "\x1B[0;1;37;41m\r\n", "\x1B[0;1;37;41m\r\n"},
      {"foreground, background, position, end of line unchanged",
       "\x1B[0;37m\x1B[1;33m\x1B[0;44m\x1B[24;1H\x1B[K",
       "\x1B[0;37m\x1B[1;33m\x1B[0;44m\x1B[24;1H\x1B[K"},
      {"SGR 2 alone and repeated", "\x1B[2m\x1B[2;2m\x1B[;02m", "\x1B[22m\x1B[22;22m\x1B[;22m"},
      {"a 2 outside SGR stays", "\x1B[2;5H\x1B[2K\x1B[2A", "\x1B[2;5H\x1B[2K\x1B[2A"},
      {"extended colour numbers stay, the attribute after them does not",
       "\x1B[38;5;2;48;2;2;2;2;2m", "\x1B[38;5;2;48;2;2;2;2;22m"},
      {"private, sub-parameter and intermediate forms stay", "\x1B[?2m\x1B[4:2m\x1B[2 m",
       "\x1B[?2m\x1B[4:2m\x1B[2 m"},
      {"a clear homes the cursor", "\x1B[2J\x10", "\x1B[2J\x1B[H\u25BA"},
      {"other erases do not", "\x1B[J\x1B[1J\x1B[?2J", "\x1B[J\x1B[1J\x1B[?2J"},
      {"escape sequences other than ESC [", "\x1B(B\x1B" "7\x1B\x1B[2J",
       "\x1B(B\x1B" "7\x1B\x1B[2J\x1B[H"},
      {"a glyph byte ends a sequence and shows", "\x1B[0;2\x10m\x1B\x19",
       "\x1B[0;2\u25BAm\x1B\u2193"},
      {"a control byte ends a sequence and acts", "\x1B[2\rJ", "\x1B[2\rJ"},
      {"the longest sequence held", "\x1B[" + PaddedTwo(32) + "m\x18", "\x1B[22m\u2191"},
      {"longer ones go as they stand", "\x1B[" + PaddedTwo(33) + "m\x18",
       "\x1B[" + PaddedTwo(33) + "m\u2191"},
      {"and so does a long clear", "\x1B[" + PaddedTwo(40) + "J", "\x1B[" + PaddedTwo(40) + "J"},
      {"a glyph string shows the bytes that act, ESC included, and goes no further",
       std::string("\x1B_\x07\x08\t\n\r\0\x1B\\a\x1B_\x1B\x1B\\\x1B_\x1B[K\x1B\\\x1B[K", 26),
       "\u2022\u25D8\u25CB\u25D9\u266A a\u2190\u2190[K\x1B[K"},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeWhole(c.cp437), c.utf8);
  }
}

// The driver hands the stream out in pieces of any length.
TEST(CharsetFilter, PiecesEncodeAsTheWhole) {
  // Strings together the forms that need memory across calls: a clear, SGR 2, a sequence too long
  // to hold, a charset escape, extended colours, and a glyph string with an ESC inside it that
  // does not end it.
  const std::string stream = "\x1B[2J\x1B[0;2;37;40m\x10 move \x1B[5;1;33;44m\xFE\x1B[" +
                             PaddedTwo(33) + "m\x1B(B\x1B[38;5;2m\x19\x1B_\x1B\x0D\x1B\\\x1B\x1B[K";
  const std::string whole = EncodeWhole(stream);
  Utf8OutputEncoder bytewise;
  std::string out;
  for (char byte : stream) bytewise.Encode(std::string_view(&byte, 1), out);
  EXPECT_EQ(out, whole);
  // Cuts at 0 and at the full length are included, so an empty piece before or after the stream
  // must change nothing.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    Utf8OutputEncoder encoder;
    std::string two;
    encoder.Encode(std::string_view(stream).substr(0, cut), two);
    encoder.Encode(std::string_view(stream).substr(cut), two);
    EXPECT_EQ(two, whole);
  }
}

struct InCase {
  std::string name;
  std::string utf8;
  std::string cp437;
};

TEST(CharsetFilter, Utf8InputComesBackAsCp437) {
  // The arrow U+2190 is the glyph of 1Bh; passing it on as that byte would look like the start of
  // a key sequence such as ESC [ A, so it is dropped. A lead byte cut short by ASCII is lost, but
  // the ASCII character is kept.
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
    Utf8InputDecoder split;
    std::string piecewise;
    // The decoder stays the same over all bytes, so the first two bytes of a three-byte glyph give
    // no output until the third arrives.
    for (char byte : c.utf8) split.Feed(std::string(1, byte), piecewise);
    EXPECT_EQ(piecewise, c.cp437);
  }
}

}  // namespace
}  // namespace vanto::testing
