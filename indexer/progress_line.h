// Row 6 of the indexer's screen: the column header whose blanks take the values of the
// walk, each right-aligned in its field; a longer value is written in full.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vanto {

inline constexpr uint8_t kProgressRow = 6;
inline constexpr std::string_view kProgressHeader =
    " Area       -              - Gesamt -           Bytes in       Files";

struct ProgressField {
  uint8_t column;
  uint8_t width;
};
inline constexpr ProgressField kAreaNumberField{6, 5};
inline constexpr ProgressField kFileNameField{15, 12};
inline constexpr ProgressField kTotalBytesField{39, 9};
inline constexpr ProgressField kFileCountField{58, 5};

// text with blanks in front up to width; never cut.
std::string RightAligned(std::string_view text, uint8_t width);

void ShowAreaNumber(Platform& platform, uint32_t area);
// The record just read: its file name, and the area's totals so far.
void ShowProgress(Platform& platform, std::string_view file_name, int32_t total_bytes,
                  int32_t file_count);

}  // namespace vanto
