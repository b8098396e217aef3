// The door's entry and exit: start-up with its fixed chain of tests, and ShutDown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_types.h"
#include "files/dos_file.h"

namespace vanto {

// One line on the local console only (never to the caller), then exit status 0. The
// details for the sysop's log go to standard error after it.
[[noreturn]] void StopWithMessage(DoorContext& door, std::string_view text,
                                  const std::vector<std::string>& details = {});

// The node number of the command line: decimal or "$" hex, 0..65535.
std::optional<uint16_t> ParseNodeNumber(std::string_view argument);
// The driver speed for MODEM.RA's speed field: 9600, 19200 or 38400.
uint16_t MapLineSpeed(int32_t speed);

// arguments[0] is the program's own path.
void StartUp(DoorContext& door, const std::vector<std::string>& arguments);
// Releases what start-up set up and clears the screen; exit status 0 follows.
void ShutDown(DoorContext& door);
// The whole run: start-up, screen, selection loop, shut-down. Returns the exit status;
// ProgramExit thrown from inside passes through.
int RunDoor(DoorContext& door, const std::vector<std::string>& arguments);

}  // namespace vanto
