// The bytes an ANSI caller receives for the door's drawing operations, written out
// from the line format: cursor moves row first, colour changes as the literal table of
// support/caller_colours.h has them, following what the caller was told before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/caller_colours.h"

namespace vanto::e2e {

using testing::CallerColourTrail;
using testing::kInactiveAttribute;
using testing::kNormalAttribute;
using testing::kSelectedAttribute;

std::string GotoBytes(int col, int row);
inline std::string ClearBytes() { return "\x1B[2J"; }

// The clear, the banner "Vanto 1.11" swept in and out on row 13, and the clear after it.
std::string ScreenPreparationBytes(CallerColourTrail& colours);

// One pane of 40-column lines: line k on row top_row + k at column col. highlighted
// is the 1-based line drawn in the selected pair (0: none); the others in attribute.
std::string PaneBytes(CallerColourTrail& colours, int col, int top_row, int rows,
                      const std::vector<std::string>& names, int highlighted, int attribute);

// Everything up to the first key with the default layout: the screen preparation, the
// group pane with the first group highlighted and the area pane without the focus.
// colours starts unknown and follows the caller's colours to the end of the opening.
std::string OpeningBytes(const std::vector<std::string>& groups,
                         const std::vector<std::string>& areas, CallerColourTrail& colours);

// The parameters of every SGR on a caller's line, in order.
std::vector<std::string> SgrParameters(std::string_view line);

// Bytes shown readably in a failure message: ESC as \e, other controls as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace vanto::e2e
