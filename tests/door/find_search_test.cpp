// The search of type to find: CP437 letters in either case, prefix before substring,
// the round from the entry after the origin, and the bytes a caller may type.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>
#include <vector>

#include "door/find_search.h"
#include "screen/cp437.h"

namespace vanto {
namespace {

// Two bytes fold alike exactly when Unicode's lower case of their glyphs is one
// character: the table checked against the C library's, not against itself.
TEST(FindSearch, CaseFoldingAgreesWithUnicode) {
  // towlower follows the LC_CTYPE locale, and setlocale returns null where that locale is not
  // installed. The two probes, a Latin letter and a Greek one, make sure real Unicode case rules
  // are in force, since the "C" locale would leave both capitals as they are.
  const char* locale = std::setlocale(LC_CTYPE, "C.UTF-8");
  if (locale == nullptr || std::towlower(L'\u00C4') != L'\u00E4' ||
      std::towlower(L'\u03A3') != L'\u03C3')
    GTEST_SKIP() << "no C library with Unicode case here";
  // b starts above a, so each unordered pair of bytes is compared once.
  for (int a = 0x20; a < 0xFF; ++a) {
    for (int b = a + 1; b < 0xFF; ++b) {
      if (a == 0x7F || b == 0x7F) continue;
      const auto lower = [](int byte) {
        return std::towlower(static_cast<wint_t>(Cp437ToUnicode(static_cast<uint8_t>(byte))));
      };
      // Only whether two bytes match is compared, not what they fold to, so the table may fold to
      // either case. For example, 0x8E and 0x84 both lower to U+00E4 and must fold alike.
      const bool same_letter = lower(a) == lower(b);
      const bool folded_alike =
          FoldCp437Case(static_cast<uint8_t>(a)) == FoldCp437Case(static_cast<uint8_t>(b));
      EXPECT_EQ(folded_alike, same_letter) << std::hex << "bytes " << a << " and " << b;
    }
  }
  // The locale belongs to the whole process, so tests run after this one would otherwise inherit
  // it.
  std::setlocale(LC_CTYPE, "C");
}

struct SearchCase {
  const char* name;
  std::vector<std::string> names;
  // Entries count from 1, in origin and found alike; a found of 0 means no entry matches.
  int origin;
  std::string text;
  int found;
};

TEST(FindSearch, LandsOnTheNextEntryThatBeginsWithTheTextElseHoldsIt) {
  // The literal is split because a hex escape takes in every hex digit after it, and "b" and "e"
  // are hex digits.
  const std::vector<std::string> groups = {"Utilities", "Games", "Graphics & Art",
                                           "Programming", "\x9A" "bersetzungen", "Demoscene"};
  // From origin 3 the round goes 4, 5, 6, 1, 2, 3. Text "u" is held by entry 5 first, yet entry 1
  // begins with it and wins.
  const std::vector<SearchCase> cases = {
      {"prefix", groups, 1, "g", 2},
      {"the next one that begins with it", groups, 2, "g", 3},
      {"a longer prefix", groups, 1, "gra", 3},
      {"upper case typed, lower case named", groups, 1, "GRAPH", 3},
      {"no prefix anywhere: the first that holds it", groups, 1, "gram", 4},
      {"a prefix anywhere beats a substring nearer", groups, 3, "u", 1},
      {"wraps round past the end", groups, 4, "util", 1},
      {"the origin itself last", groups, 3, "graphics", 3},
      {"nothing", groups, 1, "x", 0},
      {"longer than every name", groups, 1, "utilities and more", 0},
      {"a blank between words", groups, 1, "s & a", 3},
      {"CP437 capital found by its small letter", groups, 1, "\x81" "ber", 5},
      {"u is not \x81", groups, 6, "ub", 0},
      {"small letters of capitals", {"\x8E" "RGER", "\x80" "A VA", "\x99L", "\xE4" "IGMA"}, 4,
       "\x84rger", 1},
      {"capitals of small letters", {"\x84rger", "\x87" "a va", "\x94l", "\xE5igma"}, 1,
       "\x80" "A", 2},
      {"Greek sigma in both cases", {"\x84rger", "\x87" "a va", "\x94l", "\xE5igma"}, 1,
       "\xE4I", 4},
      {"no case for \xE1", {"Stra\xE1" "e", "STRASSE"}, 1, "stra\xE1", 1},
      {"accents are letters of their own", {"Caf\x82", "Cafe"}, 1, "caf\x90", 1},
      {"one entry", {"Only"}, 1, "o", 1},
      {"an origin past the list starts at the first", groups, 0, "g", 2},
      {"no entries", {}, 1, "a", 0},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = static_cast<int>(c.names.size());
    // The callback gets a number from 1. With at(), a number outside the list throws and fails the
    // test, and the views stay valid because c owns the names.
    EXPECT_EQ(FindEntry(count, c.origin, c.text,
                        [&c](int i) { return std::string_view(c.names.at(static_cast<size_t>(i - 1))); }),
              c.found);
  }
}

// Digits are refused because the selection loop takes them as keypad movement, and ESC because
// cursor sequences begin with it.
TEST(FindSearch, WhatACallerTypesIntoASearch) {
  const struct {
    uint8_t key;
    bool character;
    bool backspace;
  } keys[] = {
      {'a', true, false},  {'Z', true, false},   {' ', true, false},  {'&', true, false},
      {'[', true, false},  {'~', true, false},   {0x81, true, false}, {0xB0, true, false},
      {0xFE, true, false}, {'0', false, false},  {'5', false, false}, {'9', false, false},
      {0x08, false, true}, {0x7F, false, true},  {0x0D, false, false}, {0x1B, false, false},
      {0x00, false, false}, {0x09, false, false}, {0xFF, false, false},
  };
  for (const auto& k : keys) {
    // As a uint8_t the key would print as a character; the cast prints its number.
    SCOPED_TRACE(static_cast<int>(k.key));
    EXPECT_EQ(IsFindCharacter(k.key), k.character);
    EXPECT_EQ(IsFindBackspace(k.key), k.backspace);
  }
}

}  // namespace
}  // namespace vanto
