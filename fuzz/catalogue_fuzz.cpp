// The catalogue built from any group and area records and any caller: a few bytes of
// the input make each record, and a file may end in part of one. Only accessible,
// named groups (at most 255) and named areas (at most 2048) are listed, in record
// order; the count of FILES.RA counts every whole record; the visible list holds the
// selected group's areas; and both highlights start inside their windows.
#include "door/catalogue.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/memory_file_platform.h"
#include "fuzz/selection_invariants.h"
#include "records/little_endian.h"

namespace vanto {
namespace {

// count records of record_size bytes, each made by fill from the input, then a part
// of one.
template <typename Fill>
std::vector<uint8_t> RecordFile(fuzz::FuzzInput& input, size_t record_size, uint16_t count, Fill fill) {
  std::vector<uint8_t> bytes(count * record_size + input.Byte() % record_size, 0);
  for (size_t i = 0; i < count; ++i) fill(std::span<uint8_t>(bytes).subspan(i * record_size, record_size));
  return bytes;
}

void WriteName(std::span<uint8_t> record, size_t offset, uint8_t length) {
  WriteCountedString(record, offset, 40, std::string(length % 41, 'N'));
}

}  // namespace
}  // namespace vanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  fuzz::MemoryFilePlatform platform;
  DoorContext door(platform);
  const bool files = input.Byte() % 2 == 0;
  door.Kind = files ? CatalogueKind::FileAreas : CatalogueKind::MessageAreas;
  door.settings.GroupPaneRows = input.Byte();
  door.settings.AreaPaneRows = input.Byte();
  CallerState& caller = door.caller;
  caller.SecurityLevel = input.Byte();
  for (uint8_t& flags : caller.Flags) flags = input.Byte();
  caller.FileGroup = caller.MessageGroup = input.Byte();
  caller.FileArea = caller.MessageArea = input.Word();

  // A group: name length, security level, a flag set and its required and forbidden bits.
  const uint16_t group_count = input.Word() % 400;
  std::vector<uint8_t> groups = RecordFile(input, kGroupRecordSize, group_count, [&](std::span<uint8_t> r) {
    WriteName(r, 2, input.Byte());
    WriteU16(r, 43, input.Byte());
    const uint8_t set = input.Byte() % 4;
    WriteU8(r, 45 + set, input.Byte());
    WriteU8(r, 49 + set, input.Byte());
  });
  // An area: name length, two group numbers (the second may lie above 255), attributes.
  const size_t area_size = files ? kFileAreaRecordSize : kMessageAreaRecordSize;
  const uint16_t area_count = input.Word() % 2100;
  std::vector<uint8_t> areas = RecordFile(input, area_size, area_count, [&](std::span<uint8_t> r) {
    WriteName(r, 4, input.Byte());
    WriteU16(r, files ? 111 : 206, input.Byte());
    WriteU16(r, files ? 148 : 208, static_cast<uint16_t>(input.Byte() * 3));
    WriteU8(r, files ? 113 : 214, input.Byte() % 4);
  });
  platform.files[files ? "FGROUPS.RA" : "MGROUPS.RA"] = groups;
  platform.files[files ? "FILES.RA" : "MESSAGES.RA"] = areas;
  BuildCatalogue(door);

  const Catalogue& c = door.catalogue;
  const SelectionState& s = door.selection;
  FUZZ_CHECK(c.GroupList.size() <= kMaxGroups && s.GroupCount == c.GroupList.size());
  for (size_t i = 0; i < c.GroupList.size(); ++i) {
    const GroupEntry& group = c.GroupList[i];
    FUZZ_CHECK(group.Number >= 1 && group.Number <= group_count && (i == 0 || group.Number > c.GroupList[i - 1].Number));
    const auto record = std::span<const uint8_t>(groups).subspan((group.Number - 1u) * kGroupRecordSize, kGroupRecordSize);
    FUZZ_CHECK(GroupAccessible(DecodeGroupRecord(record), caller) && !group.Name.empty());
  }
  FUZZ_CHECK(c.AreaList.size() <= kMaxAreas);
  for (size_t i = 0; i < c.AreaList.size(); ++i) {
    const AreaEntry& area = c.AreaList[i];
    FUZZ_CHECK(!area.Name.empty() && area.Name.size() <= 40 && area.Number >= 1 && area.Number <= area_count);
    FUZZ_CHECK(i == 0 || area.Number > c.AreaList[i - 1].Number);
  }
  FUZZ_CHECK(c.FilesRecordCount == (files ? area_count : 0));
  FUZZ_CHECK(c.VisibleList.size() <= 255 && s.VisibleCount == c.VisibleList.size());
  for (uint16_t index : c.VisibleList) {
    FUZZ_CHECK(index >= 1 && index <= c.AreaList.size());
    FUZZ_CHECK(AreaInGroup(c.AreaList[index - 1u], c.GroupList[s.SelectedGroup - 1u].Number));
  }
  fuzz::CheckPane(s.SelectedGroup, s.GroupTop, s.GroupCount, door.settings.GroupPaneRows);
  fuzz::CheckPane(s.SelectedArea, s.AreaTop, s.VisibleCount, door.settings.AreaPaneRows);
  return 0;
}
