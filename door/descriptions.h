// The descriptions panel: five lines of thirty columns from DESCRIPT\<kind><n>.TXT in
// the door's home, about the highlighted group or area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "door/door_types.h"

namespace vanto {

inline constexpr size_t kDescriptionLines = 5;
inline constexpr uint8_t kDescriptionWidth = 30;

using DescriptionText = std::array<std::string, kDescriptionLines>;

// Reads the panel's lines from a text file's bytes as they arrive, block by block:
// a line ends at CR (an LF right after it is skipped), Ctrl-Z ends the text, and of
// each of the first five lines only the first thirty characters are kept.
struct DescriptionReader {
  DescriptionText lines;
  size_t line = 0;        // the line being read
  bool after_cr = false;  // the byte before was the CR that ended a line
  bool done = false;      // five lines complete or Ctrl-Z seen: nothing more is needed

  void Feed(std::span<const uint8_t> bytes);
};

// The whole text at once; lines the bytes do not have are empty.
DescriptionText ReadDescriptionLines(std::span<const uint8_t> bytes);

// An empty path blanks the panel; any other must name an existing file.
void ShowDescription(DoorContext& door, const std::string& path);
void ShowGroupDescription(DoorContext& door);
void ShowAreaDescription(DoorContext& door);

// DESCRIPT\FG3.TXT and the like in the home directory: prefix "FG", "MG", "FA" or "MA".
std::string DescriptionPath(const SystemPaths& paths, std::string_view prefix,
                            uint16_t number);

}  // namespace vanto
