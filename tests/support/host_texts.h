// The host's own words where a test expects them: they differ between the hosts.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
namespace vanto::testing {
// Why a file with the read-only attribute is not written, whoever the user is.
inline const std::string kReadOnlyAttributeReason = "the read-only attribute is set";
// Why a file with the read-only attribute does not open for writing.
inline std::string ReadOnlyRefusal() { return kReadOnlyAttributeReason; }
// The host's words and paths in the lines after a message are the POSIX ones.
inline constexpr bool kPosixHostTexts = false;
// A drive letter that no variable maps is the real drive.
inline constexpr bool kUnmappedDriveIsReal = true;
inline constexpr char kHostSeparator = '\\';
}  // namespace vanto::testing
#else
#include <unistd.h>

namespace vanto::testing {
inline const std::string kReadOnlyAttributeReason =
    "no write permission bit, the read-only attribute that binds every user";
inline std::string ReadOnlyRefusal() {
  return geteuid() == 0 ? kReadOnlyAttributeReason : "Permission denied";
}
inline constexpr bool kPosixHostTexts = true;
// A drive letter that no variable maps cannot be reached.
inline constexpr bool kUnmappedDriveIsReal = false;
inline constexpr char kHostSeparator = '/';
}  // namespace vanto::testing
#endif

namespace vanto::testing {
// A host path under root as the file layer writes it: "RA/CONFIG.RA" with the host's
// separator.
inline std::string HostPath(const std::string& root, std::string_view rest) {
  std::string path = root + kHostSeparator + std::string(rest);
  for (char& c : path) c = c == '/' ? kHostSeparator : c;
  return path;
}
}  // namespace vanto::testing
