/*
 * Reads the group and area record files of the chosen kind into lists in the door's context, and
 * derives from them what the two panes show and where their highlights start. A full build loads
 * the groups, then the areas, and last filters the areas by the selected group, so the filter must
 * follow both loads. The filtered list holds 1-based positions in the area list, while each entry
 * carries its record number in the file; the caller's current group and area are matched by record
 * number. A change of group repeats only the filter and reads no file. Lookups return null for a
 * position outside the lists.
 */
#include "door/catalogue.h"

#include <algorithm>
#include <vector>

#include "files/dos_file.h"

namespace vanto {

namespace {

// Record files are read in runs of records, not a request per record.
constexpr uint32_t kRecordsPerRead = 64;

// Calls counted(count) with the file's number of whole records, then each(record_number,
// bytes) for every one of them, then closes it.
template <typename Counted, typename Each>
uint16_t ForEachRecord(Platform& platform, const std::string& path, size_t record_size,
                       Counted counted, Each each) {
  DosHandle handle = OpenOrDie(platform, kDoorFileErrors, path, OpenMode::ReadOnly);
  uint16_t count = RecordCount(SizeOrDie(platform, kDoorFileErrors, handle, path), record_size);
  counted(count);
  std::vector<uint8_t> buffer(record_size * kRecordsPerRead);
  bool more = true;
  for (uint32_t done = 0; done < count && more;) {
    // 150 records are read in runs of 64, 64 and 22. An empty file never enters the loop, though
    // counted(0) has been called by then.
    uint32_t run = count - done < kRecordsPerRead ? count - done : kRecordsPerRead;
    uint32_t bytes = run * static_cast<uint32_t>(record_size);
    uint32_t got = 0;
    int error = platform.DosRead(handle, buffer.data(), bytes, got);
    // A short read without an error code counts as a read error; otherwise the tail of the buffer,
    // zeros or an earlier run's bytes, would be decoded as records.
    if (error == dos::kOk && got != bytes) error = dos::kReadError;
    if (error != dos::kOk) {
      platform.DosClose(handle);
      FatalFileError(platform, kDoorFileErrors, error, path);
    }
    for (uint32_t i = 0; i < run && more; ++i) {
      std::span<const uint8_t> record(buffer.data() + i * record_size, record_size);
      // Record numbers are 1-based and run on across reads: the first record of the second run is
      // 64 + 0 + 1 = 65. A false from each ends the reading, but the returned count still covers
      // the whole file.
      more = each(static_cast<uint16_t>(done + i + 1), record);
    }
    done += run;
  }
  CloseOrDie(platform, kDoorFileErrors, handle, path);
  return count;
}

// Group numbers are held in bytes; one above 255 cannot name a group the 8-bit field
// can hold, so it names no group rather than wrapping onto another one.
uint8_t GroupByte(uint16_t number) { return number > 255 ? 0 : static_cast<uint8_t>(number); }

// The initial window: the highlight on the last row of a pane when it lies below it.
uint16_t InitialTop(int selected, int rows, int count) {
  // With row 15 selected in a pane of 10 rows the window starts at 15 - 10 + 1 = 6 and shows rows
  // 6 to 15.
  int top = selected >= rows ? selected - rows + 1 : 1;
  if (top > count) top = 1;
  return static_cast<uint16_t>(top);
}

void BuildGroupList(DoorContext& door) {
  const bool files = door.Kind == CatalogueKind::FileAreas;
  const std::string path = door.paths.RaDirectory + (files ? "FGROUPS.RA" : "MGROUPS.RA");
  auto& list = door.catalogue.GroupList;
  list.clear();
  ForEachRecord(door.platform, path, kGroupRecordSize,
                [&](uint16_t count) { list.reserve(std::min<size_t>(count, kMaxGroups)); },
                [&](uint16_t number, std::span<const uint8_t> bytes) {
                  GroupRecord record = DecodeGroupRecord(bytes);
                  // Refused groups are left out, so a group's position in the list can be lower
                  // than its record number, which the entry keeps for matching areas.
                  if (GroupAccessible(record, door.caller))
                    list.push_back(GroupEntry{number, record.Name});
                  return list.size() < kMaxGroups;
                });
  SelectionState& s = door.selection;
  s.GroupCount = static_cast<uint8_t>(list.size());
  const uint16_t current = files ? door.caller.FileGroup : door.caller.MessageGroup;
  // Stands if the caller's current group is not in the list: the last group is then selected, or 0
  // when the list is empty, which the lookups treat as no group.
  s.SelectedGroup = s.GroupCount;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].Number == current) {
      s.SelectedGroup = static_cast<uint8_t>(i + 1);
      break;
    }
  }
  s.GroupTop = static_cast<uint8_t>(
      InitialTop(s.SelectedGroup, EffectiveRows(door.settings.GroupPaneRows), s.GroupCount));
}

void BuildAreaList(DoorContext& door) {
  const bool files = door.Kind == CatalogueKind::FileAreas;
  const std::string path = door.paths.RaDirectory + (files ? "FILES.RA" : "MESSAGES.RA");
  auto& list = door.catalogue.AreaList;
  list.clear();
  uint16_t count = ForEachRecord(
      door.platform, path, files ? kFileAreaRecordSize : kMessageAreaRecordSize,
      [&](uint16_t records) { list.reserve(std::min<size_t>(records, kMaxAreas)); },
      [&](uint16_t number, std::span<const uint8_t> bytes) {
        if (list.size() >= kMaxAreas) return true;  // keep counting FILES.RA's records
        AreaRecord record = files ? DecodeFileAreaRecord(bytes) : DecodeMessageAreaRecord(bytes);
        // An unnamed record takes no place in the list but still uses up its number: if only
        // record 3 is unnamed, record 4 becomes the third entry with Number 4.
        if (!record.Name.empty()) {
          AreaEntry entry;
          entry.Number = number;
          for (size_t g = 0; g < 4; ++g) entry.Groups[g] = GroupByte(record.Groups[g]);
          entry.AllGroups = (record.Attributes & 0x01) != 0;
          entry.Name = record.Name;
          list.push_back(entry);
        }
        return true;
      });
  // The file's whole record count, unnamed records and those beyond kMaxAreas included, so it can
  // exceed the size of AreaList.
  door.catalogue.FilesRecordCount = files ? count : 0;
}

}  // namespace

bool GroupAccessible(const GroupRecord& group, const CallerState& caller) {
  if (group.Name.empty()) return false;
  if (caller.SecurityLevel < group.SecurityLevel) return false;
  for (size_t i = 0; i < 4; ++i) {
    uint8_t flags = caller.Flags[i];
    // Every required bit must be set in the caller's flags, and below every forbidden bit must be
    // clear. Flags 0x81 meet a required 0x01 but fail a forbidden 0x80, as ~0x81 is 0x7E and lacks
    // that bit.
    if ((flags & group.RequiredFlags[i]) != group.RequiredFlags[i]) return false;
    if ((static_cast<uint8_t>(~flags) & group.ForbiddenFlags[i]) != group.ForbiddenFlags[i])
      return false;
  }
  return true;
}

bool AreaInGroup(const AreaEntry& area, uint16_t group_number) {
  if (area.AllGroups) return true;
  // A 0 is an unused slot, which is also what GroupByte makes of numbers above 255, so it must not
  // match even a group_number of 0.
  for (uint8_t g : area.Groups)
    if (g != 0 && g == group_number) return true;
  return false;
}

// The position is checked against both the count in the selection and the list itself, as
// ReleaseCatalogue empties the lists without resetting the counts. The pointer leads into
// GroupList and must not be kept across a rebuild.
const GroupEntry* GroupEntryAt(const DoorContext& door, int i) {
  const auto& groups = door.catalogue.GroupList;
  if (i < 1 || i > door.selection.GroupCount || static_cast<size_t>(i) > groups.size())
    return nullptr;
  return &groups[static_cast<size_t>(i - 1)];
}

const AreaEntry* VisibleAreaEntryAt(const DoorContext& door, int i) {
  const auto& visible = door.catalogue.VisibleList;
  const auto& areas = door.catalogue.AreaList;
  if (i < 1 || i > door.selection.VisibleCount || static_cast<size_t>(i) > visible.size())
    return nullptr;
  // Two steps: the row in the pane gives a 1-based position in AreaList, and that gives the entry.
  uint16_t index = visible[static_cast<size_t>(i - 1)];
  if (index < 1 || index > areas.size()) return nullptr;
  return &areas[index - 1u];
}

const GroupEntry* SelectedGroupEntry(const DoorContext& door) {
  return GroupEntryAt(door, door.selection.SelectedGroup);
}

const AreaEntry* SelectedAreaEntry(const DoorContext& door) {
  return VisibleAreaEntryAt(door, door.selection.SelectedArea);
}

void BuildVisibleList(DoorContext& door) {
  auto& visible = door.catalogue.VisibleList;
  visible.clear();
  const GroupEntry* group = SelectedGroupEntry(door);
  if (group != nullptr) {
    const auto& areas = door.catalogue.AreaList;
    // Room once for the most any group shows, not grown by doubling group after group.
    visible.reserve(std::min(areas.size(), kMaxVisibleAreas));
    for (size_t i = 0; i < areas.size() && visible.size() < kMaxVisibleAreas; ++i)
      if (AreaInGroup(areas[i], group->Number)) visible.push_back(static_cast<uint16_t>(i + 1));
  }
  door.selection.VisibleCount = static_cast<uint16_t>(visible.size());
}

void BuildCatalogue(DoorContext& door) {
  BuildGroupList(door);
  BuildAreaList(door);
  BuildVisibleList(door);
  SelectionState& s = door.selection;
  const auto& visible = door.catalogue.VisibleList;
  if (visible.empty()) {
    // Row 1 is only a placeholder here: VisibleCount is 0, so SelectedAreaEntry returns null.
    s.SelectedArea = 1;
  } else {
    const uint16_t current = door.Kind == CatalogueKind::FileAreas ? door.caller.FileArea
                                                                    : door.caller.MessageArea;
    // The last visible area is the fallback when the caller's current area is not shown in the
    // selected group.
    s.SelectedArea = static_cast<uint8_t>(visible.size());
    for (size_t j = 0; j < visible.size(); ++j) {
      if (door.catalogue.AreaList[visible[j] - 1].Number == current) {
        s.SelectedArea = static_cast<uint8_t>(j + 1);
        break;
      }
    }
  }
  s.AreaTop = InitialTop(s.SelectedArea, EffectiveRows(door.settings.AreaPaneRows), s.VisibleCount);
}

// SelectedGroup must already hold the new group. The old area position means nothing in the new
// list, so highlight and window go back to the first row.
void RebuildForGroupChange(DoorContext& door) {
  BuildVisibleList(door);
  door.selection.SelectedArea = 1;
  door.selection.AreaTop = 1;
}

void ReleaseCatalogue(DoorContext& door) {
  door.catalogue.VisibleList.clear();
  door.catalogue.AreaList.clear();
  door.catalogue.GroupList.clear();
}

}  // namespace vanto
