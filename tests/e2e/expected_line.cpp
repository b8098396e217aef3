#include "e2e/expected_line.h"

#include <array>
#include <cstdio>

namespace vanto::e2e {
namespace {

// PC colour number modulo 8 to the ANSI colour number.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

int Ansi(int pc) { return kPcToAnsi[static_cast<size_t>(pc % 8)]; }

std::string BannerSweep(const std::string& text, int row, const std::array<int, 6>& colours) {
  const int length = static_cast<int>(text.size());
  std::string out;
  for (int step = 1; step <= length + 5; ++step) {
    out += GotoBytes(34 - length / 2 + step, row);
    for (int j = 0; j < 6; ++j) {
      out += ForegroundBytes(colours[static_cast<size_t>(j)]);
      if (step > 5 && step - 5 + j <= length) out += text[static_cast<size_t>(step - 5 + j - 1)];
    }
  }
  return out;
}

}  // namespace

std::string GotoBytes(int col, int row) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string ColoursBytes(ColourPair pair) {
  return std::string("\x1B[") + (pair.bg >= 8 ? "5;" : "0;") + (pair.fg >= 8 ? "1;" : "2;") +
         std::to_string(30 + Ansi(pair.fg)) + ";" + std::to_string(40 + Ansi(pair.bg)) + "m";
}

std::string ForegroundBytes(int fg) {
  return std::string("\x1B[") + (fg >= 8 ? "1;" : "0;") + std::to_string(30 + Ansi(fg)) + "m";
}

std::string ScreenPreparationBytes() {
  const std::string banner = "Vanto 1.11";
  return ClearBytes() + ClearBytes() + BannerSweep(banner, 13, {15, 14, 6, 12, 4, 8}) +
         BannerSweep(banner, 13, {0, 8, 4, 12, 6, 14}) + ClearBytes();
}

std::string PaneBytes(int col, int top_row, int rows, const std::vector<std::string>& names,
                      int highlighted, ColourPair pair) {
  std::string out;
  for (int k = 1; k <= rows; ++k) {
    out += GotoBytes(col, top_row + k);
    out += ColoursBytes(k == highlighted ? kSelectedPair : pair);
    std::string line = k <= static_cast<int>(names.size()) ? names[static_cast<size_t>(k - 1)] : "";
    line.resize(40, ' ');
    out += line;
  }
  return out;
}

std::string OpeningBytes(const std::vector<std::string>& groups,
                         const std::vector<std::string>& areas) {
  return ScreenPreparationBytes() + PaneBytes(2, 3, 10, groups, 1, kNormalPair) +
         PaneBytes(40, 3, 10, areas, 0, kInactivePair);
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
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
