/*
 * Builds, byte for byte, the drawing an ANSI caller should receive, and takes received lines apart
 * for comparison. The builders append cursor moves, colour changes and text in sending order. They
 * share one CallerColourTrail by reference, since each colour change depends on the colour told
 * before; pieces must therefore be built in the order the caller gets them.
 */
#include "e2e/expected_line.h"

#include <array>
#include <cstdio>

namespace vanto::e2e {
namespace {

// The sweep's colours are foregrounds on black: each is the attribute the caller is told.
std::string BannerSweep(CallerColourTrail& trail, const std::string& text, int row,
                        const std::array<int, 6>& colours) {
  const int length = static_cast<int>(text.size());
  std::string out;
  // Letter n always lands on column 34 + n for the ten-letter banner, while its colour moves
  // towards colours[0]. Step 6 starts at column 35 and writes letters 1 to 6; step 15 writes only
  // letter 10, at column 44. Steps 1 to 5 send colours without letters.
  for (int step = 1; step <= length + 5; ++step) {
    out += GotoBytes(34 - length / 2 + step, row);
    for (int j = 0; j < 6; ++j) {
      out += trail.To(colours[static_cast<size_t>(j)]);
      if (step > 5 && step - 5 + j <= length) out += text[static_cast<size_t>(step - 5 + j - 1)];
    }
  }
  return out;
}

}  // namespace

std::string GotoBytes(int col, int row) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string ScreenPreparationBytes(CallerColourTrail& colours) {
  const std::string banner = "Vanto 1.11";
  std::string out = ClearBytes() + ClearBytes();
  out += BannerSweep(colours, banner, 13, {15, 14, 6, 12, 4, 8});
  // The reversed order ends on colour 0, so each letter is left black on black.
  out += BannerSweep(colours, banner, 13, {0, 8, 4, 12, 6, 14});
  return out + ClearBytes();
}

std::string PaneBytes(CallerColourTrail& colours, int col, int top_row, int rows,
                      const std::vector<std::string>& names, int highlighted, int attribute) {
  std::string out;
  for (int k = 1; k <= rows; ++k) {
    out += GotoBytes(col, top_row + k);
    // A highlighted of 0 matches no line, because k starts at 1.
    out += colours.To(k == highlighted ? kSelectedAttribute : attribute);
    std::string line = k <= static_cast<int>(names.size()) ? names[static_cast<size_t>(k - 1)] : "";
    // Pads and cuts alike: a 3-character name gets 37 blanks, a longer one than 40 loses its tail,
    // and rows past the last name are blank.
    line.resize(40, ' ');
    out += line;
  }
  return out;
}

std::string OpeningBytes(const std::vector<std::string>& groups,
                         const std::vector<std::string>& areas, CallerColourTrail& colours) {
  std::string out = ScreenPreparationBytes(colours);
  out += PaneBytes(colours, 2, 3, 10, groups, 1, kNormalAttribute);
  return out + PaneBytes(colours, 40, 3, 10, areas, 0, kInactiveAttribute);
}

// "\x1B[0;33m" yields "0" and "33", and "\x1B[m" yields one empty string. Sequences that end in
// another letter or are cut off are skipped.
std::vector<std::string> SgrParameters(std::string_view line) {
  std::vector<std::string> parameters;
  for (size_t at = line.find("\x1B["); at != std::string_view::npos;
       at = line.find("\x1B[", at + 2)) {
    const size_t end = line.find_first_not_of("0123456789;", at + 2);
    if (end == std::string_view::npos || line[end] != 'm') continue;
    std::string_view list = line.substr(at + 2, end - at - 2);
    while (true) {
      const size_t cut = list.find(';');
      parameters.emplace_back(list.substr(0, cut));
      if (cut == std::string_view::npos) break;
      list.remove_prefix(cut + 1);
    }
  }
  return parameters;
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Without the cast, a signed char of 0x80 or more would be negative and print with extra FF
    // digits.
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      out += "\\e";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace vanto::e2e
