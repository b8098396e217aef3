// Type to find, the search itself: which entry of a pane a typed text lands on. Names
// and text are CP437 bytes; letters match in either case. No state, no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vanto {

// How long a search waits for its next key: after a pause this long, or any key that
// acts, the next character begins a new search.
inline constexpr uint32_t kFindPauseMs = 1500;

// The byte with its CP437 letter folded to one case: A to Z, and the accented and Greek
// letters that CP437 holds in both cases (Ä ä, Ç ç, É é, Σ σ, Φ φ ...). Every other
// byte, a letter without its other case included (ß, à, α), stands as it is.
uint8_t FoldCp437Case(uint8_t byte);

// The text with every byte folded.
std::string FoldedText(std::string_view text);

// A byte that a caller types into a search: a printable CP437 character as names hold
// them, except the digits (the keypad's keys) and the keys that act without an open
// sequence (Enter, Esc, NUL, which are controls).
bool IsFindCharacter(uint8_t key);

// Backspace as terminals send it: BS, or DEL as many telnet clients and PuTTY do.
bool IsFindBackspace(uint8_t key);

// Whether the name begins with, or holds, the folded text (itself folded byte by byte).
bool NameBeginsWith(std::string_view name, std::string_view folded_text);
bool NameContains(std::string_view name, std::string_view folded_text);

// The entry (1-based, of count) that a search for text lands on: from the one after
// origin on, wrapping round to origin itself, the first whose name begins with the
// text, else the first that holds it; 0 when none does. name_at(i) gives entry i's
// name as a byte range.
template <typename NameAt>
int FindEntry(int count, int origin, std::string_view text, NameAt name_at) {
  if (count <= 0 || text.empty()) return 0;
  const std::string folded = FoldedText(text);
  const int start = origin >= 1 && origin <= count ? origin : count;
  for (bool prefix : {true, false}) {
    for (int step = 1; step <= count; ++step) {
      const int i = (start - 1 + step) % count + 1;
      const std::string_view name = name_at(i);
      if (prefix ? NameBeginsWith(name, folded) : NameContains(name, folded)) return i;
    }
  }
  return 0;
}

}  // namespace vanto
