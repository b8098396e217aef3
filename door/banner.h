// The intro banner: a fade-in and fade-out sweep of one line of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/door_types.h"

namespace vanto {

// The longest banner text whose first column stays on the screen; longer texts are cut.
inline constexpr size_t kBannerMaxLength = 69;

// The fade-in and fade-out sweep of text on row; pause_ms between the two sweeps.
void ShowBanner(DoorContext& door, std::string_view text, uint16_t pause_ms, uint8_t row);

}  // namespace vanto
