// DOS paths on the host: drives from VANTO_DRIVE_<X>, both separators, each component
// looked up ignoring ASCII case, and the NUL and CON devices in every directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vanto {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

enum class DosDevice : uint8_t { None, Nul, Con };

// Where a DOS path leads on the host.
struct ResolvedPath {
  int error = dos::kOk;      // 0, or 2 / 3 / 5 when it cannot lead anywhere
  // Existing spelling where found, else as written. After an error, where the path was
  // looked for: as far as it was found, the rest as written (empty for an unmapped
  // drive), for messages only.
  std::string host_path;
  DosDevice device = DosDevice::None;
  // Why it leads nowhere, for messages: the drive letter no variable maps (upper case)
  // with the variable's state, or the host directory that may not be searched.
  char unmapped_drive = 0;
  std::string drive_problem;  // "VANTO_DRIVE_C is not set"
  std::string unsearchable_directory;
};

// Maps a DOS path to the host. A missing last component is no error here (create
// needs it); a missing directory is 3. A trailing separator makes the last component
// a directory, so "FILE.TXT\" is 3 and "DIR\" leads to the directory itself.
ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment);

// The device a last component names: "NUL" or "CON" in any case, with any extension.
DosDevice DeviceNamed(std::string_view name);

}  // namespace vanto
