#include "indexer/progress_line.h"

namespace vanto {
namespace {

void ShowField(Platform& platform, ProgressField field, std::string_view text) {
  platform.VideoGotoXY(field.column, kProgressRow);
  platform.VideoWrite(RightAligned(text, field.width));
}

// The teletype would act on CR, LF, BS and BEL in a name and ring or tear the line;
// a file name from the database is shown, never obeyed.
std::string ShowableName(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a') c = '?';
  }
  return text;
}

}  // namespace

std::string RightAligned(std::string_view text, uint8_t width) {
  std::string field;
  if (text.size() < width) field.assign(width - text.size(), ' ');
  field += text;
  return field;
}

void ShowAreaNumber(Platform& platform, uint32_t area) {
  ShowField(platform, kAreaNumberField, std::to_string(area));
}

void ShowProgress(Platform& platform, std::string_view file_name, int32_t total_bytes,
                  int32_t file_count) {
  ShowField(platform, kFileNameField, ShowableName(file_name));
  ShowField(platform, kTotalBytesField, std::to_string(total_bytes));
  ShowField(platform, kFileCountField, std::to_string(file_count));
}

}  // namespace vanto
