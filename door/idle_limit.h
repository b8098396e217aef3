// An inactivity limit the sysop may set: with no key from the caller or the local
// keyboard for VANTO_IDLE_LIMIT seconds, the door hands back the caller's current group
// and area as ESC ESC does, after one BEL to warn the caller. Off unless set; the limit
// is a deadline of the door's wait, never a timer that wakes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/door_types.h"

namespace vanto {

// The limit in milliseconds that the variable's value asks for: 0 for none (unset,
// empty or 0), nothing for a value that is not a number of seconds the clock can hold.
std::optional<uint32_t> ParseIdleLimit(const std::optional<std::string>& value);

// Reads VANTO_IDLE_LIMIT at start-up; an unknown value is named on standard error and
// leaves the door without a limit.
void ReadIdleLimit(DoorContext& door);

// The count starts with the selection screen.
void StartIdleWatch(DoorContext& door);

// How long the next wait may last before the BEL or the limit falls due.
uint32_t IdleWaitLimit(const DoorContext& door);

enum class IdleEvent : uint8_t { None, Warn, LimitReached };

// After a key pass: a key restarts the count; without one, the BEL or the end when due.
IdleEvent CheckIdle(DoorContext& door, bool key_seen);

}  // namespace vanto
