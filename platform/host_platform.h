// The host platform the programs run on, by one name on either host.
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#else
#include "platform/posix/posix_platform.h"

namespace vanto {
using HostPlatformOptions = PosixPlatformOptions;
inline std::unique_ptr<Platform> MakeHostPlatform(const HostPlatformOptions& options) {
  return MakePosixPlatform(options);
}
}  // namespace vanto
#endif
