// The DOS file layer's small pieces: where a DOS path leads, the devices a name
// can be, the extra error numbers and the steps of a replace that a test can fail.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vanto {

namespace dos {
inline constexpr int kTooManyOpenFiles = 4;  // the host ran out of descriptors
inline constexpr int kInvalidHandle = 6;     // a handle this layer never gave or has closed
}  // namespace dos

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

// A DOS path's components after its drive or root, "\\" and "/" alike, empty ones left
// out; names_directory when nothing follows the last separator (or there is no
// component), so that the last component is a directory too.
struct DosPathParts {
  std::vector<std::string_view> components;
  bool names_directory = false;
  size_t DirectoryCount() const { return names_directory ? components.size() : components.size() - 1; }
};
DosPathParts SplitDosPath(std::string_view rest);

// A DOS directory's path as a directory: with a separator at its end.
std::string AsDosDirectory(std::string directory);

// DOS's IOCTL 4400h device information of NUL and CON; nothing for a file.
std::optional<uint16_t> DeviceInfoOf(DosDevice device);

// The first handle from next on that `taken` does not hold, 5 and up (0 to 4 are DOS's
// standard handles), wrapping at INT_MAX; next moves past it.
template <typename Table>
DosHandle NextFreeHandle(const Table& taken, DosHandle& next) {
  const auto advance = [&next] { next = next == INT_MAX ? 5 : next + 1; };
  while (taken.contains(next)) advance();
  const DosHandle handle = next;
  advance();
  return handle;
}

// The device a last component names: "NUL" or "CON" in any case, with any extension.
DosDevice DeviceNamed(std::string_view name);

// The steps of a replace, so a test can make one fail as the host would.
enum class ReplaceStep : uint8_t {
  CreateTemporary,
  Write,  // asked before every write request of at most kReplaceChunk bytes
  SyncFile,
  CloseFile,
  Rename,
  SyncDirectory,
  AppendWrite,  // the one write of an appended record (the call log's line)
};
// Answers an errno value to fail the step with, or 0 to let it run.
using ReplaceFault = std::function<int(ReplaceStep)>;
inline constexpr uint32_t kReplaceChunk = 64 * 1024;

}  // namespace vanto
