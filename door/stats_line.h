// The statistics line: the highlighted file area's figures from VANTO.IDX, laid out
// by the sysop's template, shown while the area pane holds the focus.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door/door_types.h"

namespace vanto {

inline constexpr size_t kMaxStatsText = 255;

// Replaces $FILES, $KBYTES, $GROUPNAME, $AREANAME and $BYTES, in that order, one pass
// each; the result holds at most 255 characters.
std::string ExpandStatsTemplate(std::string_view template_text, const AreaStats& stats,
                                std::string_view group_name, std::string_view area_name);

// Reads the highlighted area's record afresh and writes the expanded line.
void DrawStatsLine(DoorContext& door);
// Blanks the line in the colours in force.
void EraseStatsLine(DoorContext& door);

}  // namespace vanto
