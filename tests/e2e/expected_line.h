// The bytes an ANSI caller receives for the door's drawing operations, written out
// from the line format: cursor moves row first, colours as "0;"/"5;" for the
// background's blink bit and "1;"/"2;" for the foreground's brightness.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vanto::e2e {

struct ColourPair {
  int fg;
  int bg;
};

inline constexpr ColourPair kSelectedPair{15, 4};
inline constexpr ColourPair kNormalPair{7, 0};
inline constexpr ColourPair kInactivePair{8, 0};

std::string GotoBytes(int col, int row);
std::string ColoursBytes(ColourPair pair);
std::string ForegroundBytes(int fg);
inline std::string ClearBytes() { return "\x1B[2J"; }

// The clear, the banner "Vanto 1.11" swept in and out on row 13, and the clear after it.
std::string ScreenPreparationBytes();

// One pane of 40-column lines: line k on row top_row + k at column col. highlighted
// is the 1-based line drawn in the selected pair (0: none); the others use pair.
std::string PaneBytes(int col, int top_row, int rows, const std::vector<std::string>& names,
                      int highlighted, ColourPair pair);

// Everything up to the first key with the default layout: the screen preparation, the
// group pane with the first group highlighted and the area pane without the focus.
std::string OpeningBytes(const std::vector<std::string>& groups,
                         const std::vector<std::string>& areas);

// Bytes shown readably in a failure message: ESC as \e, other controls as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace vanto::e2e
