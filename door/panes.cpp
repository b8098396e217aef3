#include "door/panes.h"

#include <cstddef>

#include "door/catalogue.h"
#include "door/descriptions.h"
#include "door/stats_line.h"
#include "door/text_fields.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

// Row k of a pane sits k rows below its Y setting; rows are bytes, as the layout
// values are.
uint8_t PaneRow(uint8_t pane_y, int k) { return static_cast<uint8_t>(pane_y + k); }

// Writes every line of a pane at its full width, each after its own cursor move and
// colour change; name_at(i) gives entry i's name, or nothing past the list.
template <typename NameAt>
void DrawPaneLines(Terminal& term, uint8_t x, uint8_t y, uint8_t rows, int top, int selected,
                   bool focused, const PaneColours& c, NameAt name_at) {
  for (int k = 1; k <= rows; ++k) {
    int i = top + k - 1;
    TermGotoXY(term, x, PaneRow(y, k));
    if (!focused)
      TermSetColours(term, c.inactive.fg, c.inactive.bg);
    else if (i == selected)
      TermSetColours(term, c.selected.fg, c.selected.bg);
    else
      TermSetColours(term, c.normal.fg, c.normal.bg);
    WriteField(term, name_at(i), kPaneWidth);
  }
}

}  // namespace

void DrawGroupPane(DoorContext& door) {
  const SelectionState& state = door.selection;
  const DoorSettings& settings = door.settings;
  const ColourTable& c = door.colours;
  bool focused = state.Focus == ListFocus::GroupPane;
  DrawPaneLines(door.term, settings.GroupPaneX, settings.GroupPaneY, settings.GroupPaneRows,
                state.GroupTop, state.SelectedGroup, focused, c.groups,
                [&door](int i) {
                  const GroupEntry* group = GroupEntryAt(door, i);
                  return group ? group->Name.View() : std::string_view();
                });
  if (door.StatsShown) EraseStatsLine(door);
  if (focused && door.DescriptionsEnabled) ShowGroupDescription(door);
}

void DrawAreaPane(DoorContext& door) {
  const SelectionState& state = door.selection;
  const DoorSettings& settings = door.settings;
  const ColourTable& c = door.colours;
  bool focused = state.Focus == ListFocus::AreaPane;
  DrawPaneLines(door.term, settings.AreaPaneX, settings.AreaPaneY, settings.AreaPaneRows,
                state.AreaTop, state.SelectedArea, focused, c.areas,
                [&door](int i) {
                  const AreaEntry* area = VisibleAreaEntryAt(door, i);
                  return area ? area->Name.View() : std::string_view();
                });
  if (StatsIndexOpen(door) && focused) DrawStatsLine(door);
  if (focused && door.DescriptionsEnabled) ShowAreaDescription(door);
  // The marker takes the place of the first, blank line; a pane without lines has no
  // place for it.
  if (state.VisibleCount == 0 && settings.AreaPaneRows > 0) {
    TermGotoXY(door.term, settings.AreaPaneX, PaneRow(settings.AreaPaneY, 1));
    WriteField(door.term, kEmptyAreaMarker, kPaneWidth);
  }
}

}  // namespace vanto
