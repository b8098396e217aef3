// vanto-menu --check: the door's own files and the node directory, as the door reads
// them.
#pragma once

#include <string>

#include "platform/platform.h"
#include "setup/menu_program.h"

namespace vanto {

// A line each for VANTO.COL, VANTO.ANS, VANTO.IDX (its records against FILES.RA in
// ra_directory), the DESCRIPT directory (and each description that cannot be used), the
// door's directory as vantoidx writes VANTO.IDX there, and EXITINFO.BBS and MODEM.RA
// where the door looks for them from the current directory. An optional file that is
// absent fails nothing; one that is there but cannot be used does: answers false then.
bool CheckDoorDirectory(Platform& platform, const std::string& home,
                        const std::string& ra_directory, const MenuOutput& output);

}  // namespace vanto
