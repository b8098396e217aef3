// CONFIG.RA in RA's directory, tested and read as the door does at start-up, for the
// door and for the sysop's tools alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "records/ra_records.h"

namespace vanto {

enum class SystemConfigState : uint8_t {
  Read,
  Missing,     // the test of opening it for reading and writing failed
  Unreadable,  // it passed the test, but reading it failed
};

struct SystemConfigFile {
  SystemConfigState state = SystemConfigState::Missing;
  std::string path;       // RaDirectory + "CONFIG.RA"
  int error = dos::kOk;   // Unreadable: the DOS error
  // Missing: the lines for standard error that say why, each beginning with the name
  // of the program.
  std::vector<std::string> why;
  SystemConfigRecord record;  // Read
};

// ra_directory ends in "\"; program names the lines.
SystemConfigFile ReadSystemConfigFile(Platform& platform, std::string_view program,
                                      const std::string& ra_directory);

// RA's menu directory as the door uses it: CONFIG.RA's text ending in "\", so an empty
// text is "\", the root.
std::string MenuPathOf(const SystemConfigRecord& record);

// A directory text that does not start at a root or a drive: the host takes it from the
// current directory, which for the door is the node's directory it starts in.
bool IsRelativeDirectory(std::string_view directory);

}  // namespace vanto
