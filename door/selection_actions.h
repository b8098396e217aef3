// The eight moves of the selection screen: they change SelectionState and set its
// flags; drawing happens later, in the loop's redraw pass.
#pragma once

#include <cstdint>

#include "door/door_types.h"

namespace vanto {

enum class SelectionAction : uint8_t {
  Home,
  End,
  LineUp,
  LineDown,
  PageUp,
  PageDown,
  FocusGroupPane,
  FocusAreaPane,
};

// The pane heights as VANTO.CFG gives them.
struct PaneRows {
  uint8_t group = 0;
  uint8_t area = 0;
};

// The first six act on the pane that holds the focus; the focus actions move it.
void PerformAction(SelectionState& state, SelectionAction action, PaneRows rows);

inline PaneRows RowsOf(const DoorSettings& settings) {
  return PaneRows{settings.GroupPaneRows, settings.AreaPaneRows};
}

}  // namespace vanto
