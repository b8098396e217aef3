// RA's menu records, field by field: the node menu that the set-up program writes, and
// the fields a check of a menu reads back.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/ra_records.h"

namespace vanto {

// A menu file's record: the door changes the type byte and the command data of the
// second record and carries every other byte through. The hand-back's node menu is
// records 1 and 2.
inline constexpr size_t kMenuRecordSize = 464;
inline constexpr size_t kMenuTypeOffset = 0;
inline constexpr size_t kMenuDataOffset = 276;
inline constexpr size_t kMenuDataCapacity = 135;
using MenuRecord = std::array<uint8_t, kMenuRecordSize>;

inline constexpr size_t kNodeMenuBytes = 2 * kMenuRecordSize;

// Offsets in a 464-byte menu record beyond the type and the optional data.
inline constexpr size_t kMenuMinSecurityOffset = 1;   // 16-bit
inline constexpr size_t kMenuMaxSecurityOffset = 3;   // 16-bit
inline constexpr size_t kMenuNotFlagsOffset = 5;      // 4 bytes: flags that must be clear
inline constexpr size_t kMenuFlagsOffset = 9;         // 4 bytes: flags that must be set
inline constexpr size_t kMenuTimeLeftOffset = 13;     // 16-bit
inline constexpr size_t kMenuTimeUsedOffset = 15;     // 16-bit
inline constexpr size_t kMenuAgeOffset = 17;
inline constexpr size_t kMenuTerminalOffset = 18;     // bit 0 ANSI, 1 AVATAR, 2 RIP
inline constexpr size_t kMenuNodeMaskOffset = 39;
inline constexpr size_t kMenuGroupMaskOffset = 71;
inline constexpr size_t kMenuMaskBytes = 32;
inline constexpr size_t kMenuStartTimesOffset = 103;  // 7 x 16-bit, minutes after midnight
inline constexpr size_t kMenuStopTimesOffset = 117;
inline constexpr size_t kMenuWeekdays = 7;
inline constexpr size_t kMenuDisplayOffset = 131;
inline constexpr size_t kMenuDisplayCapacity = 135;
inline constexpr size_t kMenuHotKeyOffset = 267;
inline constexpr size_t kMenuHotKeyCapacity = 8;
inline constexpr size_t kMenuColourOffset = 412;
inline constexpr size_t kMenuHighlightOffset = 413;

// A hot key of this one byte (Ctrl-A) makes an item run by itself when its menu is
// entered: the node menu's goto is such an item.
inline constexpr std::string_view kSelfRunningHotKey = "\x01";
inline constexpr uint8_t kMenuTypeDisplay = 0;
inline constexpr uint8_t kMenuTypeGoto = 1;
// The stop time of an item allowed all day: 23:59.
inline constexpr uint16_t kMenuLastMinute = 23 * 60 + 59;

// The fields of one record that a check shows.
struct MenuItem {
  uint8_t Type = 0;
  std::string Display;
  std::string HotKey;
  std::string Data;
};
MenuItem DecodeMenuItem(std::span<const uint8_t> record);
bool RunsByItself(const MenuItem& item);

// A record that every caller may use on every node in every group at all times: no
// security, flag, time, age or terminal condition, both masks full, 00:00 to 23:59 on
// each weekday, colours 07h and 00h. Bytes the layout does not name stay 0.
MenuRecord OpenMenuRecord(uint8_t type, std::string_view hot_key, std::string_view data);

// VANTO-<node>.MNU as it is set up: an empty prompt record, then the goto to
// back_menu that runs by itself (the door rewrites its type and data at the hand-back).
std::vector<uint8_t> NodeMenuRecords(std::string_view back_menu);

}  // namespace vanto
