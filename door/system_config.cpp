/*
 * Reads CONFIG.RA in two steps: an open for reading and writing decides whether it counts as
 * present, then a read-only pass fetches the bytes to decode. The outcome is returned as a state,
 * so a failure here doesn't end the program.
 */
#include "door/system_config.h"

#include "files/diagnostics.h"
#include "files/dos_file.h"

namespace vanto {

SystemConfigFile ReadSystemConfigFile(Platform& platform, std::string_view program,
                                      const std::string& ra_directory) {
  SystemConfigFile config;
  config.path = ra_directory + "CONFIG.RA";
  if (!FileExists(platform, config.path)) {
    config.state = SystemConfigState::Missing;
    // Has to follow the failed test directly, since it reads the platform's last extended error.
    std::string why = LookedForLine(platform, program, config.path);
    if (!why.empty()) config.why.push_back(std::move(why));
    return config;
  }
  std::vector<uint8_t> bytes;
  config.error = TryReadFilePrefix(platform, config.path, kSystemConfigSize, bytes);
  if (config.error != dos::kOk) {
    config.state = SystemConfigState::Unreadable;
    return config;
  }
  config.state = SystemConfigState::Read;
  config.record = DecodeSystemConfig(bytes);
  return config;
}

std::string MenuPathOf(const SystemConfigRecord& record) {
  return WithSeparator(record.MenuDirectory);
}

bool IsRelativeDirectory(std::string_view directory) {
  // MenuPathOf turns an empty text into the root, so it isn't relative.
  if (directory.empty()) return false;  // "\": the root
  if (directory.front() == '\\' || directory.front() == '/') return false;
  const bool drive = directory.size() >= 2 && directory[1] == ':' &&
                     ((directory[0] >= 'A' && directory[0] <= 'Z') ||
                      (directory[0] >= 'a' && directory[0] <= 'z'));
  return !drive;
}

}  // namespace vanto
