// A start-up that fails must not send this caller into the previous caller's pick: the
// BBS runs the node menu after the door whatever happened.
#pragma once

#include <string>
#include <string_view>

#include "door/door_types.h"

namespace vanto {

// Whether a word of a menu command is one of the area switches a hand-back writes:
// /FG=, /F=, /MG= or /M=, in any case.
bool IsAreaSwitch(std::string_view word);
// The command with its area switches, and the blanks before them, taken out.
std::string WithoutAreaSwitches(std::string_view command);

// Once the node menu is known and can be written, and its record 2 names an area: that
// record gets this caller's own area in the hand-back form, as ESC ESC would give, where
// EXITINFO.BBS and VANTO.CFG have been read; else the old command without its area
// switches. Record 1 and the file's length stay; a line on standard error says what was
// done, beginning with what happened ("the start-up failed"). Never ends the program:
// the start-up's own stop follows.
void ForgetPreviousPick(DoorContext& door, std::string_view happened = "the start-up failed");

}  // namespace vanto
