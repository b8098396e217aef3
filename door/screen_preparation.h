// The screen set-up before the selection screen and the clean-up after it.
#pragma once

#include "door/door_types.h"

namespace vanto {

// Before the selection loop: clear, banner "Vanto 1.11", clear, VANTO.ANS from the
// home directory when it exists, the status bar.
void PrepareScreen(DoorContext& door);
// The screen half of the exit: 9-dot characters, light grey on black set locally,
// clear on both sides, the cursor restored.
void ExitScreen(DoorContext& door);

}  // namespace vanto
