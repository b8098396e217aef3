// DOS paths on the host: drives from VANTO_DRIVE_<X>, both separators, each component
// looked up ignoring ASCII case, and the NUL and CON devices in every directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace vanto {

// Maps a DOS path to the host. A missing last component is no error here (create
// needs it); a missing directory is 3. A trailing separator makes the last component
// a directory, so "FILE.TXT\" is 3 and "DIR\" leads to the directory itself.
ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment);

}  // namespace vanto
