/*
 * Builds and reads back RA's menu records as fixed byte layouts. OpenMenuRecord fills one record
 * that shuts nobody out, NodeMenuRecords joins two of them into a whole node menu, and
 * DecodeMenuItem with RunsByItself turns such bytes back into the fields a check needs. All byte
 * access goes through the little-endian helpers, which cut long texts to their field.
 */
#include "records/menu_records.h"

#include <algorithm>

#include "records/little_endian.h"

namespace vanto {

MenuItem DecodeMenuItem(std::span<const uint8_t> record) {
  MenuItem item;
  item.Type = ReadU8(record, kMenuTypeOffset);
  item.Display = ReadCountedString(record, kMenuDisplayOffset, kMenuDisplayCapacity);
  item.HotKey = ReadCountedString(record, kMenuHotKeyOffset, kMenuHotKeyCapacity);
  item.Data = ReadCountedString(record, kMenuDataOffset, kMenuDataCapacity);
  return item;
}

// The whole key is compared, so an empty key or a longer one that begins with Ctrl-A does not
// count.
bool RunsByItself(const MenuItem& item) { return item.HotKey == kSelfRunningHotKey; }

MenuRecord OpenMenuRecord(uint8_t type, std::string_view hot_key, std::string_view data) {
  MenuRecord record{};
  WriteU8(record, kMenuTypeOffset, type);
  WriteU16(record, kMenuMinSecurityOffset, 0);
  WriteU16(record, kMenuMaxSecurityOffset, 0xFFFF);
  std::fill_n(record.begin() + kMenuNodeMaskOffset, kMenuMaskBytes, uint8_t{0xFF});
  std::fill_n(record.begin() + kMenuGroupMaskOffset, kMenuMaskBytes, uint8_t{0xFF});
  // A BBS skips an item whose times read 00:00 to 00:00, so the day ends at 23:59.
  for (size_t day = 0; day < kMenuWeekdays; ++day) {
    WriteU16(record, kMenuStartTimesOffset + 2 * day, 0);
    // 23:59 is minute 1439, 059Fh, stored as 9F 05. The last start time fills bytes 115 and 116,
    // right before the stop times at 117.
    WriteU16(record, kMenuStopTimesOffset + 2 * day, kMenuLastMinute);
  }
  WriteCountedString(record, kMenuHotKeyOffset, kMenuHotKeyCapacity, hot_key);
  WriteCountedString(record, kMenuDataOffset, kMenuDataCapacity, data);
  WriteU8(record, kMenuColourOffset, 0x07);
  WriteU8(record, kMenuHighlightOffset, 0x00);
  return record;
}

std::vector<uint8_t> NodeMenuRecords(std::string_view back_menu) {
  const MenuRecord prompt = OpenMenuRecord(kMenuTypeDisplay, "", "");
  // The goto must come second, as the door rewrites the second record; the two make 928 bytes.
  const MenuRecord item = OpenMenuRecord(kMenuTypeGoto, kSelfRunningHotKey, back_menu);
  std::vector<uint8_t> bytes(prompt.begin(), prompt.end());
  bytes.insert(bytes.end(), item.begin(), item.end());
  return bytes;
}

}  // namespace vanto
