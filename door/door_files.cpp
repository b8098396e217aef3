/*
 * Decides whether an optional door file can be read. CheckDoorFile opens the path once and sorts
 * the result into a DoorFileState, and DoorFileUsable turns that into yes or no. The set
 * NamedDoorFiles in the door context remembers which refused paths have had their message.
 */
#include "door/door_files.h"

#include "files/diagnostics.h"
#include "files/dos_file.h"

namespace vanto {

DoorFileCheck CheckDoorFile(Platform& platform, std::string_view program, const std::string& path) {
  DoorFileCheck check;
  if (path.empty()) return check;
  DosHandle handle = -1;
  // Read and write access, as FileExists tests a file.
  if (platform.DosOpen(path, OpenMode::ReadWrite, handle) != dos::kOk) {
    // Asked for straight after the failed open, because the extended error describes the latest
    // DOS failure.
    const DosExtendedError why = platform.DosGetExtendedError();
    if (why.cause == DosErrorCause::NotFound) return check;
    check.state = DoorFileState::Unusable;
    check.error = why;
    check.why = WhyDosCallFailed(platform, program, why);
    if (check.why.empty()) {
      check.why = FullHostPath(platform, path) + ": " + ReasonOrDosError(why.error, why);
    }
    return check;
  }
  uint16_t info = 0;
  const int error = platform.DosIoctlGetDeviceInfo(handle, info);
  platform.DosClose(handle);
  // A query that fails does not rule the file out: only a successful answer with the device bit
  // set gives Device, and the rest ends as Usable.
  if (error == dos::kOk && (info & dos::kDeviceInfoIsDevice) != 0) {
    check.state = DoorFileState::Device;
    check.why = FullHostPath(platform, path) + " is a device or a pipe, not a file";
    return check;
  }
  check.state = DoorFileState::Usable;
  return check;
}

bool DoorFileUsable(DoorContext& door, const std::string& path, std::string_view absent_means) {
  const DoorFileCheck check = CheckDoorFile(door.platform, kDoorFileErrors.program, path);
  if (check.state == DoorFileState::Usable) return true;
  // A description is tested on every redraw: its line is said once.
  if (check.state != DoorFileState::Absent && door.NamedDoorFiles.insert(path).second) {
    door.platform.DosWriteStandardError(std::string(kDoorFileErrors.program) + ": " + check.why +
                                        "; the door takes it as absent: " +
                                        std::string(absent_means));
  }
  return false;
}

}  // namespace vanto
