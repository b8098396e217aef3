// The sysop's status bar and function keys on the local console, and the intro banner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_types.h"

namespace vanto {

void DrawStatusBar(DoorContext& door);
std::string FlagText(uint8_t flags);
// The second byte of an extended key 59, 60, 61, 62, 67 or 133; acts only while
// LocalKeySeen is set. Never sets RedrawNeeded.
void HandleSysopKey(DoorContext& door, uint8_t scan_code);
void ShowBanner(DoorContext& door, std::string_view text, uint16_t pause_ms, uint8_t row);

}  // namespace vanto
