// The group pane and the area pane of the selection screen, each with what hangs on
// it: the statistics line and the descriptions panel.
#pragma once

#include <string_view>

#include "door/door_types.h"

namespace vanto {

inline constexpr uint8_t kPaneWidth = 40;
inline constexpr std::string_view kEmptyAreaMarker = "<empty>";

// Every line of the group pane; then the statistics line erased when shown, and the
// group's description while the group pane holds the focus.
void DrawGroupPane(DoorContext& door);
// Every line of the area pane; then the statistics line and the area's description
// while the area pane holds the focus, and "<empty>" for a group without areas.
void DrawAreaPane(DoorContext& door);

}  // namespace vanto
