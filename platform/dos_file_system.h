// DOS files on the host: DOS paths mapped to host paths (drives from VANTO_DRIVE_<X>,
// both separators, case-insensitive lookup, NUL and CON in every directory), DOS-style
// open modes and the DOS error numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vanto {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

enum class DosDevice : uint8_t { None, Nul, Con };

// Where a DOS path leads on the host.
struct ResolvedPath {
  int error = dos::kOk;      // 0, or 2 / 3 when it cannot lead anywhere
  std::string host_path;     // existing spelling where found, else as written
  DosDevice device = DosDevice::None;
};

// Maps a DOS path to the host. A missing last component is no error here (create
// needs it); a missing directory is 3.
ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment);

class DosFileSystem {
 public:
  // con_write receives the bytes written to a CON handle.
  DosFileSystem(EnvironmentLookup environment, std::function<void(std::string_view)> con_write);
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  int Open(const std::string& path, OpenMode mode, DosHandle& handle);
  int Read(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got);
  int Write(DosHandle handle, const uint8_t* data, uint32_t count);
  int Seek(DosHandle handle, uint32_t offset);
  int FileSize(DosHandle handle, uint32_t& size);
  int Close(DosHandle handle);
  // Temporary file in the same directory, written, flushed, renamed over the old.
  int ReplaceFile(const std::string& path, std::span<const uint8_t> content);

 private:
  struct OpenFile {
    int fd = -1;
    DosDevice device = DosDevice::None;
  };
  EnvironmentLookup environment_;
  std::function<void(std::string_view)> con_write_;
  std::map<DosHandle, OpenFile> files_;
  DosHandle next_handle_ = 5;  // 0 to 4 are DOS's standard handles
};

}  // namespace vanto
