// The door's optional files (VANTO.COL, VANTO.ANS, VANTO.IDX, the descriptions), tested
// as the door reads them: present as FileExists finds a file, and a file, not a device
// or a pipe. One that is there but cannot be used counts as absent, and is named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_types.h"

namespace vanto {

enum class DoorFileState : uint8_t {
  Usable,
  Absent,    // not there
  Unusable,  // there, but it does not open for reading and writing
  Device,    // a device or a pipe in the file's place
};

struct DoorFileCheck {
  DoorFileState state = DoorFileState::Absent;
  // Unusable, Device: why, in words for a line ("/srv/door/VANTO.ANS is a device or a
  // pipe, not a file").
  std::string why;
  DosExtendedError error;  // Unusable: why the open failed
};

// program names the one that opens the file, for the words of a refusal.
DoorFileCheck CheckDoorFile(Platform& platform, std::string_view program, const std::string& path);

// Whether the door reads the file. One that is there but cannot be used is named on
// standard error once per run, with what its absence means ("no backdrop").
bool DoorFileUsable(DoorContext& door, const std::string& path, std::string_view absent_means);

}  // namespace vanto
