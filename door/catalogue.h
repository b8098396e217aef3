// The area catalogue: the groups the caller may enter, every named area, the areas the
// selected group shows, and where both highlights start.
#pragma once

#include "door/door_types.h"

namespace vanto {

// The access test of one group record against the caller.
bool GroupAccessible(const GroupRecord& group, const CallerState& caller);
// The membership test of one area in the group numbered group_number.
bool AreaInGroup(const AreaEntry& area, uint16_t group_number);

// Fills GroupList, AreaList, VisibleList and the initial selection; reads the group
// and area files of the active kind from RaDirectory.
void BuildCatalogue(DoorContext& door);
// VisibleList for the group at SelectedGroup (empty when there is no group).
void BuildVisibleList(DoorContext& door);
// After a group change: a new VisibleList and the area highlight back to the first.
void RebuildForGroupChange(DoorContext& door);
void ReleaseCatalogue(DoorContext& door);

// Entry i (1-based) of the group list and of the areas the selected group shows, or
// null past either end of the count or the list: a top or a count that does not match
// the list never reads outside it.
const GroupEntry* GroupEntryAt(const DoorContext& door, int i);
const AreaEntry* VisibleAreaEntryAt(const DoorContext& door, int i);
// The entries the highlights name; null when the list has no such entry.
const GroupEntry* SelectedGroupEntry(const DoorContext& door);
const AreaEntry* SelectedAreaEntry(const DoorContext& door);

// Pane rows as the movement and scroll arithmetic use them: a pane of 0 rows moves
// like a pane of 1, so the highlight never leaves its window by arithmetic.
inline int EffectiveRows(uint8_t rows) { return rows == 0 ? 1 : rows; }

// The area highlight is 8-bit, so a group shows at most its first 255 areas.
inline constexpr size_t kMaxVisibleAreas = 255;

}  // namespace vanto
