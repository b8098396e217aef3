// DOS paths on the host: drives from VANTO_DRIVE_<X> (or the host's own drives), both
// separators, each component found as the directory spells it, and the NUL and CON
// devices in every directory.
#pragma once

#include <string_view>

#include "platform/dos_names.h"
#include "platform/host_files.h"

namespace vanto {

// Maps a DOS path to the host. A missing last component is no error here (create
// needs it); a missing directory is 3. A trailing separator makes the last component
// a directory, so "FILE.TXT\" is 3 and "DIR\" leads to the directory itself.
ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment,
                            const HostFiles& host);

// The same on this host's file system.
inline ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment) {
  return ResolveDosPath(dos_path, environment, *MakeHostFiles());
}

}  // namespace vanto
