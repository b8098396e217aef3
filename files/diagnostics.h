// What the host knows of why a DOS call failed, in words for the lines after a
// message: the cause the extended error names, the host path a DOS path leads to, the
// meaning of a DOS error number. Each program puts these after its own messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vanto {

// A line for standard error without the "vanto: " that begins it.
std::string WithoutProgramName(std::string_view line, std::string_view program);

// The host path the file layer looks a DOS path up as, when that says more than the
// path itself (not the same text, nor it with "\" read as "/").
std::optional<std::string> HostPathSayingMore(Platform& platform, const std::string& path);

// For standard error, when a message names a DOS path: "vanto: C:\RA\CONFIG.RA is
// /srv/dos/c/RA/CONFIG.RA here"; empty when the host path says no more.
std::string HostPathLine(Platform& platform, std::string_view program, const std::string& path);

// What the host knows of why a DOS call on a path failed, in words for a line after a
// message, made from DOS's extended error right after the call; empty when it knows
// nothing a sysop could act on. program names the one that opens the file: "drive C:
// is not mapped: VANTO_DRIVE_C is not set"; "/srv/ra/CONFIG.RA is there, but vanto
// opens it for writing as well, as user bbs: Permission denied"; "user bbs may not
// search /srv/ra: Permission denied"; for a replace, "no temporary file can be made
// in /srv/ra/MENUS as user bbs (Permission denied)".
std::string WhyDosCallFailed(Platform& platform, std::string_view program,
                             const DosExtendedError& why);

// The lines for standard error after a message that calls path missing, made right
// after the open that failed: why, where the host can tell, else the host path where it
// says more than the path. Each begins with the program's name.
std::vector<std::string> MissingFileLines(Platform& platform, std::string_view program,
                                          const std::string& path);

// The line after a message that calls path missing, made right after the open that
// failed, for a file looked for in one place: why, where the host can tell; else where
// it was looked for and the host's reason ("vanto: looked for EXITINFO.BBS as
// /srv/bbs/node1/EXITINFO.BBS: No such file or directory"). Empty when no open failed.
std::string LookedForLine(Platform& platform, std::string_view program, const std::string& path);

// The host path a DOS path leads to, from the root, for messages read far from the
// current directory.
std::string FullHostPath(Platform& platform, const std::string& path);
// A host directory ready for a name to follow, in the host's own separator: "\" for a
// path written with "\" alone (Windows'), else "/".
std::string WithHostSeparator(std::string directory);

// A replace that failed this way left the old file as it was.
bool ReplaceLeftTheOldFile(const DosExtendedError& why);

// What a DOS error number means, for messages: "access denied (DOS error 5)".
std::string DosErrorText(int error);

// The host's own reason for a failed call where it gave one, else what the DOS error
// number means: "Permission denied", or "access denied (DOS error 5)".
std::string ReasonOrDosError(int error, const DosExtendedError& why);

}  // namespace vanto
