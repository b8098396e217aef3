// The sysop's status bar on rows 24 and 25 of the local console, and the sysop's
// function keys.
#pragma once

#include <cstdint>
#include <string>

#include "door/door_types.h"

namespace vanto {

// Scan codes of the sysop's function keys (second byte after a 0).
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanF2 = 60;
inline constexpr uint8_t kScanF3 = 61;
inline constexpr uint8_t kScanF4 = 62;
inline constexpr uint8_t kScanF9 = 67;
inline constexpr uint8_t kScanF11 = 133;

// Every status screen writes black on light grey.
inline constexpr uint8_t kStatusAttribute = 0x70;

// The normal bar on rows 24 and 25, drawn locally only whatever OutputMode is.
void DrawStatusBar(DoorContext& door);
// Eight characters: "X" for a set bit, "-" for a clear one, bit 0 leftmost.
std::string FlagText(uint8_t flags);
// The second byte of an extended key 59, 60, 61, 62, 67 or 133; acts only while
// LocalKeySeen is set, and counts LocalOnly operation as a local key. Any other code
// does nothing. Never sets RedrawNeeded.
void HandleSysopKey(DoorContext& door, uint8_t scan_code);

}  // namespace vanto
