// VANTO.CFG and VANTO.COL: DOS text files whose values come in line order; numbers skip
// blank lines before them, texts take their line as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "door/door_types.h"
#include "files/dos_file.h"

namespace vanto {

// Reads one byte at a time from a settings file: -1 at the end (a Ctrl-Z ends the
// text as the physical end does). Counts lines as an editor shows them: CR LF, a lone
// LF and a lone CR each end one.
struct SettingsScanner {
  std::function<int()> read_byte;  // next byte of the file, or -1 at its end
  int peeked = -2;                 // -2: nothing peeked
  bool ended = false;
  uint32_t line = 1;               // the line of the next byte
  bool after_cr = false;           // the last byte taken was a CR
  bool mid_line = false;           // bytes of the current line have been taken

  int Peek();
  int Next();
  // The lines taken so far, a last one without its line end included.
  uint32_t LinesTaken() const { return line - 1 + (mid_line ? 1 : 0); }
};

// The shown part of a line in a report: this many characters, then "...".
inline constexpr size_t kShownLineText = 60;

struct ScannedNumber {
  std::optional<uint8_t> value;  // nullopt: not an integer, or outside 0..255
  bool missing = false;          // the file ended before it: the value is 0
  // For a value that is not there: the word's line and that line's text, cut to
  // kShownLineText characters followed by "..." when longer.
  uint32_t line = 0;
  std::string line_text;
};

// A number: the next word after bytes of code 20h or below, checked as it streams by,
// whatever its length. The rest of its line is discarded. At the end of the file the
// value is 0, and missing.
ScannedNumber ScanNumber(SettingsScanner& scanner);
// A text: the current line unchanged, at most 255 characters; the rest discarded.
std::string ScanText(SettingsScanner& scanner);

// Either reader ends the program with fatal error 106, naming the file, on a malformed
// or out-of-range number; standard error then names the line and shows it. A file whose
// values do not end within kSettingsFileLimit bytes is fatal error 100. A VANTO.CFG that
// ends before its 14th value is read as it stands, and standard error says so. style
// names the program in the reports (vanto-menu reads VANTO.CFG too).
void ReadDoorSettings(DoorContext& door, const FileErrorStyle& style = kDoorFileErrors);
void ReadColourTable(DoorContext& door, const FileErrorStyle& style = kDoorFileErrors);

// A settings file is 14 or 16 short lines, a few hundred bytes with remarks; reading stops
// here, so a device or a pipe in its place cannot keep a program reading.
inline constexpr uint32_t kSettingsFileLimit = 64 * 1024;

// An integer word fed byte by byte: an optional "+" or "-", then decimal digits or "$"
// and hexadecimal digits, nothing else. The magnitude saturates far outside any range
// it is checked against, so a word of any length costs nothing more to read.
struct IntegerWord {
  enum class Stage : uint8_t { Start, Signed, Dollar, Digits, Malformed };
  Stage stage = Stage::Start;
  bool negative = false;
  int base = 10;
  int64_t magnitude = 0;

  void Feed(char c);
  std::optional<int64_t> Value() const;  // nullopt unless the word so far is an integer
};

// A whole text as an IntegerWord (the node number of the command line too).
std::optional<int64_t> ParseInteger(std::string_view word);

}  // namespace vanto
