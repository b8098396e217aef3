/*
 * Shapes text for fixed columns by padding or cutting, and folds ASCII case without a locale.
 */
#include "door/text_fields.h"
#include "terminal/terminal_output.h"

namespace vanto {

std::string FormatNumber(int32_t value, uint8_t width) {
  std::string text = std::to_string(value);
  // The sign counts towards the width: -5 in width 4 becomes two blanks and "-5", while 12345
  // stays whole.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

void WriteField(Terminal& term, std::string_view text, uint8_t width) {
  if (width == 0) return;
  if (text.size() < width) {
    std::string field(text);
    field.append(width - text.size(), ' ');
    TermWrite(term, field);
  } else {
    TermWrite(term, text.substr(0, width));
  }
}

std::string AsciiLowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace vanto
