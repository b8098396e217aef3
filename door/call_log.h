// The call log a sysop may ask for with VANTO_LOG=<file>: one line appended per call,
// saying when, on which node, who, how the call ended, what went back to the BBS and
// how long it took. Unset, nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_types.h"

namespace vanto {

// A caller's name or a message as it may stand inside one line: CP437 as it is, but
// every control byte (a line end included) and the double quote that delimits it
// become "?".
std::string LoggableText(std::string_view text);

// The line without its line end, for a door that ended with the exit status:
// 2027-01-01 12:00:00 node 1 "Jo Caller" enter FILEMENU /FG=3 /F=17 42s
// A failed start-up and a fatal file error name their cause after the message or the
// file: start-up "MODEM.RA does not exist" "looked for MODEM.RA as ...", file-error 106
// "/srv/door/VANTO.CFG" "VANTO.CFG line 1: ...". The command is there whenever one
// was written into the node menu's record 2 during the call, whatever the ending.
std::string CallLogLine(const DoorContext& door, const std::vector<std::string>& arguments,
                        int status, const DosDateTime& at, uint32_t seconds);

// Notes when the call began.
void BeginCall(DoorContext& door);
// With VANTO_LOG set, appends the call's line in one write; a log that cannot be
// written is named on standard error and changes nothing else.
void LogCall(DoorContext& door, const std::vector<std::string>& arguments, int status);

}  // namespace vanto
