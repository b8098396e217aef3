// DOS paths on Windows: drive letters are the real drives unless VANTO_DRIVE_<X> maps
// one, both separators, components joined with "\", names case-insensitive natively,
// and the NUL and CON devices in every directory. Host paths stay CP437 bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace vanto {

// Maps a DOS path to the host. A missing last component is no error here (create
// needs it); a missing directory is 3. A trailing separator makes the last component
// a directory, so "FILE.TXT\" is 3 and "DIR\" leads to the directory itself.
ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment);

// The attributes of a host path (CP437), or INVALID_FILE_ATTRIBUTES with the error.
unsigned long HostAttributes(const std::string& host_path, unsigned long& error);

}  // namespace vanto
