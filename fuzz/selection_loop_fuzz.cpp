// The real selection loop on the fake platform with its files in memory: a small
// catalogue, pane, panel and statistics settings, description files and an output mode
// from the input's first bytes, then the caller's bytes and local keys handed in chunk
// by chunk at the time-slice releases (a chunk may also drop the carrier). At every key
// pass the selection keeps its invariants and the decoder its values; the loop ends at
// a hand-back that names the caller's place or an area of a group it shows, at the
// carrier loss, or when the input runs out.
#include "door/catalogue.h"
#include "door/descriptions.h"
#include "door/hand_back.h"
#include "door/key_decoder.h"
#include "door/selection_loop.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/memory_file_platform.h"
#include "fuzz/selection_invariants.h"
#include "platform/program_exit.h"

namespace vanto {
namespace {

struct InputExhausted {};

constexpr const char* kMenu = "VANTO-1.MNU";
constexpr const char* kIndex = "VANTO.IDX";

void CheckKeyPass(const DoorContext& door) {
  const SelectionState& s = door.selection;
  const Catalogue& c = door.catalogue;
  FUZZ_CHECK(!s.RedrawNeeded && !s.GroupChanged);
  FUZZ_CHECK(s.GroupCount == c.GroupList.size() && s.VisibleCount == c.VisibleList.size());
  FUZZ_CHECK(s.Focus == ListFocus::GroupPane || (s.Focus == ListFocus::AreaPane && s.VisibleCount > 0));
  fuzz::CheckPane(s.SelectedGroup, s.GroupTop, s.GroupCount, door.settings.GroupPaneRows);
  fuzz::CheckPane(s.SelectedArea, s.AreaTop, s.VisibleCount, door.settings.AreaPaneRows);
  for (uint16_t index : c.VisibleList) {
    FUZZ_CHECK(index >= 1 && index <= c.AreaList.size());
    FUZZ_CHECK(AreaInGroup(c.AreaList[index - 1u], c.GroupList[s.SelectedGroup - 1u].Number));
  }
  const DecoderState& d = door.decoder;
  FUZZ_CHECK(d.Escape <= EscapeState::Armed && d.Digits <= PageDigits::TwoFive);
  FUZZ_CHECK(d.PendingCount <= kMaxPendingKeyBytes);
}

// The command of the hand-back names the caller's current place or a group and one of
// the areas it shows.
void CheckHandBack(const DoorContext& door, const std::vector<uint8_t>& menu) {
  FUZZ_CHECK(menu.size() == kNodeMenuBytes && menu[kMenuRecordSize + kMenuTypeOffset] == 1);
  const uint8_t* field = menu.data() + kMenuRecordSize + kMenuDataOffset;
  const std::string command(reinterpret_cast<const char*>(field + 1), field[0]);
  const bool files = door.Kind == CatalogueKind::FileAreas;
  const CallerState& caller = door.caller;
  if (command == HandBackCommand(door.settings, door.Kind, files ? caller.FileGroup : caller.MessageGroup,
                                 files ? caller.FileArea : caller.MessageArea))
    return;
  for (const GroupEntry& group : door.catalogue.GroupList)
    for (const AreaEntry& area : door.catalogue.AreaList)
      if (AreaInGroup(area, group.Number) &&
          command == HandBackCommand(door.settings, door.Kind, group.Number, area.Number))
        return;
  fuzz::PropertyFailed("the hand-back names an area of its group", __FILE__, __LINE__);
}

// Groups 1..n, areas in groups drawn from 1..6 so that some fall outside every group;
// names of any bytes. Description files for some of them, all with one text; the
// index holds a record for every area; the menu file any bytes.
void BuildDoor(DoorContext& door, fuzz::MemoryFilePlatform& platform, fuzz::FuzzInput& input) {
  door.term.OutputMode = static_cast<uint8_t>(input.Byte() % 3);
  const uint8_t options = input.Byte();
  const bool files = options & 1;
  door.Kind = files ? CatalogueKind::FileAreas : CatalogueKind::MessageAreas;
  door.DescriptionsEnabled = options & 2;
  DoorSettings& settings = door.settings;
  for (uint8_t* number : {&settings.GroupPaneX, &settings.GroupPaneY, &settings.AreaPaneX,
                          &settings.AreaPaneY, &settings.GroupPaneRows, &settings.AreaPaneRows,
                          &settings.DescriptionX, &settings.DescriptionY, &settings.StatsX,
                          &settings.StatsY, &settings.StatsWidth})
    *number = input.Byte();
  settings.StatsTemplate = input.TakeText(input.Byte() % 32);
  settings.FileMenuName = "FILEMENU";
  settings.MessageMenuName = "MSGMENU";
  door.caller.FileGroup = door.caller.MessageGroup = 9;
  door.caller.FileArea = door.caller.MessageArea = 99;
  door.NodeNumber = 1;
  const std::string_view description = input.TakeText(input.Byte() % 64);
  const std::string_view name = input.TakeText(input.Byte() % 8);
  const uint8_t groups = input.Byte() % 6;
  for (uint16_t n = 1; n <= groups; ++n) {
    door.catalogue.GroupList.push_back({n, std::string(name) + std::to_string(n)});
    if (n % 2) platform.files[DescriptionPath(door.paths, files ? "FG" : "MG", n)].assign(description.begin(), description.end());
  }
  const uint16_t areas = input.Byte();
  for (uint16_t n = 1; n <= areas; ++n) {
    const uint8_t bits = input.Byte();
    door.catalogue.AreaList.push_back(
        {n, {static_cast<uint8_t>(bits % 7), static_cast<uint8_t>(bits / 7 % 7), 0, 0},
         bits >= 250, std::to_string(n) + std::string(name)});
    if (n % 3 == 1) platform.files[DescriptionPath(door.paths, files ? "FA" : "MA", n)].assign(description.begin(), description.end());
  }
  if (files && (options & 4)) {
    std::vector<uint8_t>& index = platform.files[kIndex];
    for (uint16_t n = 1; n <= areas; ++n) {
      const auto record = EncodeAreaStats({n * 7 - 100, static_cast<int32_t>(n * 0x01010101u)});
      index.insert(index.end(), record.begin(), record.end());
    }
    if (platform.DosOpen(kIndex, OpenMode::ReadOnly, door.StatsIndex) != dos::kOk) door.StatsIndex = -1;
  }
  const std::span<const uint8_t> menu = input.Take(input.Byte() * 4u);
  platform.files[kMenu].assign(menu.begin(), menu.end());
  SelectionState& s = door.selection;
  s.GroupCount = groups;
  s.SelectedGroup = groups == 0 ? uint8_t{0} : static_cast<uint8_t>(1 + input.Byte() % groups);
  const int rows = EffectiveRows(settings.GroupPaneRows);
  s.GroupTop = static_cast<uint8_t>(s.SelectedGroup >= rows ? s.SelectedGroup - rows + 1 : 1);
  BuildVisibleList(door);
  s.SelectedArea = 1;
  s.AreaTop = 1;
}

}  // namespace
}  // namespace vanto

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  fuzz::MemoryFilePlatform platform;
  DoorContext door(platform);
  BuildDoor(door, platform, input);
  const std::vector<uint8_t> old_menu = platform.files[kMenu];
  // A chunk: a header byte, then 1 to 8 bytes (bits 0-2 of the header, less one) sent
  // by the caller, or typed locally when bit 6 alone of bits 5-6 is set, or both when
  // bit 5 is; bit 7 drops the carrier after them.
  platform.on_time_slice = [&](testing::FakePlatform& p) {
    CheckKeyPass(door);
    if (door.term.OutputMode == kOutputLocalOnly) p.fossil.received.clear();  // never read
    if (p.time_slice_limits.back() == 0) return;  // the decoder gives bytes back
    if (!p.fossil.received.empty() || !p.keys.empty()) return;
    if (input.Empty()) throw InputExhausted{};
    const uint8_t header = input.Byte();
    for (uint8_t byte : input.Take(1u + (header & 7u))) {
      if ((header & 0x60) != 0x40) p.fossil.received.push_back(byte);
      if (header & 0x60) p.keys.push_back(byte);
    }
    if (header & 0x80) p.fossil.carrier = false;
  };
  try {
    RunSelectionLoop(door);
    FUZZ_CHECK(door.decoder.Escape == EscapeState::HandedBack && platform.replacements == 1);
    CheckHandBack(door, platform.files[kMenu]);
  } catch (const InputExhausted&) {
    FUZZ_CHECK(platform.replacements == 0);
  } catch (const ProgramExit& exit) {
    FUZZ_CHECK(exit.status == 0 && !platform.fossil.carrier && platform.replacements == 0);
  }
  FUZZ_CHECK(platform.replacements == 1 || platform.files[kMenu] == old_menu);
  FUZZ_CHECK(platform.screen.cursor_column >= 1 && platform.screen.cursor_column <= 80);
  FUZZ_CHECK(platform.screen.cursor_row >= 1 && platform.screen.cursor_row <= 25);
  return 0;
}
