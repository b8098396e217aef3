// The hand-back's menu records over any old menu file, any menu names and both forms:
// the command fits its field and begins with the menu's name, record 2 is a command
// entry holding it, and every other byte of the two records is carried through (zero
// past the file).
#include "door/hand_back.h"
#include "door/node_menu_rewrite.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  DoorSettings settings;
  settings.FileMenuName = input.TakeText(input.Byte());
  settings.MessageMenuName = input.TakeText(input.Byte());
  const uint8_t choice = input.Byte();  // bit 0 the kind, bit 1 the form
  const auto kind = choice & 1 ? CatalogueKind::MessageAreas : CatalogueKind::FileAreas;
  const auto form = choice & 2 ? HandBackForm::AreaOnly : HandBackForm::GroupArea;
  const uint16_t group = input.Word();
  const uint16_t area = input.Word();
  const std::string command = HandBackCommand(settings, kind, group, area, form);
  const std::string& menu = kind == CatalogueKind::FileAreas ? settings.FileMenuName : settings.MessageMenuName;
  FUZZ_CHECK(command.size() <= kMenuDataCapacity);
  FUZZ_CHECK(command.compare(0, std::min(menu.size(), kMenuDataCapacity), menu, 0, kMenuDataCapacity) == 0);
  const std::span<const uint8_t> old_bytes = input.bytes;
  const std::vector<uint8_t> records = RewriteMenuRecords(old_bytes, command);
  FUZZ_CHECK(records.size() == kNodeMenuBytes);
  const size_t type = kMenuRecordSize + kMenuTypeOffset;
  const size_t field = kMenuRecordSize + kMenuDataOffset;
  FUZZ_CHECK(records[type] == 1 && records[field] == command.size());
  FUZZ_CHECK(fuzz::AsText(std::span(records).subspan(field + 1, command.size())) == command);
  for (size_t i = 0; i < records.size(); ++i)
    if (i != type && (i < field || i > field + command.size()))
      FUZZ_CHECK(records[i] == (i < old_bytes.size() ? old_bytes[i] : 0));
  return 0;
}
