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

// The focused pane's highlight on entry (1-based, within the list): the window scrolls
// only when the entry is off it, and then shows it on its first line, or ends with the
// list. Sets the pane's flags as a move does when the highlight changes.
void HighlightEntry(SelectionState& state, int entry, PaneRows rows);
// The focused pane's highlight and top set back to values they held before.
void PlaceHighlight(SelectionState& state, int selected, int top);

inline PaneRows RowsOf(const DoorSettings& settings) {
  return PaneRows{settings.GroupPaneRows, settings.AreaPaneRows};
}

}  // namespace vanto
