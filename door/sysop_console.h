// The sysop's status bar and function keys on the local console, the intro banner, and
// the screen set-up before the selection screen and the clean-up after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The longest banner text whose first column stays on the screen; longer texts are cut.
inline constexpr size_t kBannerMaxLength = 69;

// The normal bar on rows 24 and 25, drawn locally only whatever OutputMode is.
void DrawStatusBar(DoorContext& door);
// Eight characters: "X" for a set bit, "-" for a clear one, bit 0 leftmost.
std::string FlagText(uint8_t flags);
// The second byte of an extended key 59, 60, 61, 62, 67 or 133; acts only while
// LocalKeySeen is set, and counts LocalOnly operation as a local key. Any other code
// does nothing. Never sets RedrawNeeded.
void HandleSysopKey(DoorContext& door, uint8_t scan_code);
// The fade-in and fade-out sweep of text on row; pause_ms between the two sweeps.
void ShowBanner(DoorContext& door, std::string_view text, uint16_t pause_ms, uint8_t row);

// Before the selection loop: clear, banner "Vanto 1.11", clear, VANTO.ANS from the
// home directory when it exists, the status bar.
void PrepareScreen(DoorContext& door);
// The screen half of the exit: 9-dot characters, light grey on black set locally,
// clear on both sides, the cursor restored.
void ExitScreen(DoorContext& door);

}  // namespace vanto
