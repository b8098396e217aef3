#include "door/panes.h"

#include <cstddef>

#include "door/descriptions.h"
#include "door/stats_line.h"
#include "door/text_fields.h"

namespace vanto {
namespace {

// Entry i (1-based) of each list, or null past either end: a top or a count that
// does not match the list never reads outside it.
const GroupEntry* GroupAt(const DoorContext& door, int i) {
  const auto& groups = door.catalogue.GroupList;
  if (i < 1 || i > door.selection.GroupCount || static_cast<size_t>(i) > groups.size())
    return nullptr;
  return &groups[static_cast<size_t>(i - 1)];
}

const AreaEntry* VisibleAreaAt(const DoorContext& door, int i) {
  const auto& visible = door.catalogue.VisibleList;
  const auto& areas = door.catalogue.AreaList;
  if (i < 1 || i > door.selection.VisibleCount || static_cast<size_t>(i) > visible.size())
    return nullptr;
  uint16_t index = visible[static_cast<size_t>(i - 1)];
  if (index < 1 || index > areas.size()) return nullptr;
  return &areas[index - 1u];
}

// Row k of a pane sits k rows below its Y setting; rows are bytes, as the layout
// values are.
uint8_t PaneRow(uint8_t pane_y, int k) { return static_cast<uint8_t>(pane_y + k); }

}  // namespace

void DrawGroupPane(DoorContext& door) {
  const SelectionState& state = door.selection;
  const DoorSettings& settings = door.settings;
  const ColourTable& colours = door.colours;
  bool focused = state.Focus == ListFocus::GroupPane;
  for (int k = 1; k <= settings.GroupPaneRows; ++k) {
    int i = state.GroupTop + k - 1;
    TermGotoXY(door.term, settings.GroupPaneX, PaneRow(settings.GroupPaneY, k));
    if (!focused)
      TermSetColours(door.term, colours.GroupInactiveFg, colours.GroupInactiveBg);
    else if (i == state.SelectedGroup)
      TermSetColours(door.term, colours.GroupSelectedFg, colours.GroupSelectedBg);
    else
      TermSetColours(door.term, colours.GroupNormalFg, colours.GroupNormalBg);
    const GroupEntry* group = GroupAt(door, i);
    WriteField(door.term, group ? std::string_view(group->Name) : std::string_view(),
               kPaneWidth);
  }
  if (door.StatsShown) EraseStatsLine(door);
  if (focused && door.DescriptionsEnabled) ShowGroupDescription(door);
}

void DrawAreaPane(DoorContext& door) {
  const SelectionState& state = door.selection;
  const DoorSettings& settings = door.settings;
  const ColourTable& colours = door.colours;
  bool focused = state.Focus == ListFocus::AreaPane;
  for (int k = 1; k <= settings.AreaPaneRows; ++k) {
    int i = state.AreaTop + k - 1;
    TermGotoXY(door.term, settings.AreaPaneX, PaneRow(settings.AreaPaneY, k));
    if (!focused)
      TermSetColours(door.term, colours.AreaInactiveFg, colours.AreaInactiveBg);
    else if (i == state.SelectedArea)
      TermSetColours(door.term, colours.AreaSelectedFg, colours.AreaSelectedBg);
    else
      TermSetColours(door.term, colours.AreaNormalFg, colours.AreaNormalBg);
    const AreaEntry* area = VisibleAreaAt(door, i);
    WriteField(door.term, area ? std::string_view(area->Name) : std::string_view(),
               kPaneWidth);
  }
  if (door.StatsIndexOpen && focused) DrawStatsLine(door);
  if (focused && door.DescriptionsEnabled) ShowAreaDescription(door);
  // The marker takes the place of the first, blank line; a pane without lines has no
  // place for it.
  if (state.VisibleCount == 0 && settings.AreaPaneRows > 0) {
    TermGotoXY(door.term, settings.AreaPaneX, PaneRow(settings.AreaPaneY, 1));
    WriteField(door.term, kEmptyAreaMarker, kPaneWidth);
  }
}

}  // namespace vanto
