/*
 * Turns CP437 screen bytes into UTF-8 text, trimming each row before conversion, while its bytes
 * still match its columns.
 */
#include "platform/console_text.h"

#include "screen/cp437.h"

namespace vanto {
namespace {

// NUL and FFh show as empty cells in CP437, so they are trimmed like spaces.
bool BlankCharacter(uint8_t character) { return character == ' ' || character == 0x00 || character == 0xFF; }

}  // namespace

std::string MessageText(std::string_view line) { return Cp437ToUtf8(line) + "\n"; }

std::string FinalScreenText(const ScreenModel& screen) {
  std::string text;
  size_t kept = 0;  // length of text up to the last row that is not blank
  for (const auto& row : screen.cells) {
    size_t end = row.size();
    while (end > 0 && BlankCharacter(row[end - 1].character)) --end;
    std::string bytes;
    for (size_t i = 0; i < end; ++i) bytes.push_back(static_cast<char>(row[i].character));
    text += Cp437ToUtf8(bytes);
    text += '\n';
    // Blank rows between filled ones stay as empty lines; an entirely blank screen gives an empty
    // string.
    if (end > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace vanto
