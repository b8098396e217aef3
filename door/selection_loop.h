// The selection screen's heartbeat: redraw passes, then key passes until a key changes
// what is shown, until the hand-back. A lost carrier ends the door from inside.
#pragma once

#include <cstdint>

#include "door/door_types.h"

namespace vanto {

// One key byte, without waiting: the caller's byte, unless the local keyboard has one,
// which wins (and the caller's is lost). kNoKey (255) when neither has a byte.
uint8_t PollKey(DoorContext& door);

// Runs until the hand-back; throws ProgramExit{0} when the carrier drops.
void RunSelectionLoop(DoorContext& door);

}  // namespace vanto
