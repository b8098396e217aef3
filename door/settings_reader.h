// VANTO.CFG and VANTO.COL: DOS text files whose values come in line order; numbers skip
// blank lines before them, texts take their line as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "door/door_types.h"

namespace vanto {

// Reads one byte at a time from a settings file: -1 at the end (a Ctrl-Z ends the
// text as the physical end does).
struct SettingsScanner {
  std::function<int()> read_byte;  // next byte of the file, or -1 at its end
  int peeked = -2;                 // -2: nothing peeked
  bool ended = false;

  int Peek();
  int Next();
};

// A number: the next word after bytes of code 20h or below; nullopt when the word is
// not an integer or lies outside 0..255. The rest of its line is discarded. At the end
// of the file the value is 0.
std::optional<uint8_t> ScanNumber(SettingsScanner& scanner);
// A text: the current line unchanged, at most 255 characters; the rest discarded.
std::string ScanText(SettingsScanner& scanner);

// Either reader ends the door with fatal error 106, naming the file, on a malformed or
// out-of-range number.
void ReadDoorSettings(DoorContext& door);
void ReadColourTable(DoorContext& door);

// A settings value parsed from a whole text (used for the node number too): an optional
// sign, then decimal digits or "$" and hexadecimal digits, nothing else. Saturates far
// outside any range it is checked against.
std::optional<int64_t> ParseInteger(std::string_view word);

}  // namespace vanto
