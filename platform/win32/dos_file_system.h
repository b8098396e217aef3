// DOS files on Windows: DOS paths mapped to Windows paths (drive letters, both
// separators, NUL and CON in every directory), DOS-style open modes and the DOS error
// numbers, through the Win32 file API with 64-bit sizes. The public members are the
// POSIX side's.
#pragma once

// windows.h names DeleteFile and ReplaceFile as macros; the members keep their names.
#include <windows.h>
#undef DeleteFile
#undef ReplaceFile

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_names.h"
#include "platform/platform.h"

namespace vanto {

class DosFileSystem {
 public:
  // con_write receives the bytes written to a CON handle.
  DosFileSystem(EnvironmentLookup environment, std::function<void(std::string_view)> con_write);
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  int Open(const std::string& path, OpenMode mode, DosHandle& handle);
  // got is the count actually read; fewer than count at the end of the file is no error.
  int Read(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got);
  int Write(DosHandle handle, const uint8_t* data, uint32_t count);
  int Seek(DosHandle handle, uint32_t offset);  // from the start of the file
  int FileSize(DosHandle handle, uint32_t& size);  // larger files answer 0xFFFFFFFF
  int Close(DosHandle handle);
  // DOS's IOCTL 4400h: dos::kDeviceInfoIsDevice for NUL, CON and anything on the host
  // that is not a disk file (a console, a pipe, a COM port); 0 for a file.
  int DeviceInfo(DosHandle handle, uint16_t& info);
  // Temporary file in the same directory, written, flushed, moved over the old.
  int ReplaceFile(const std::string& path, std::span<const uint8_t> content);
  // The host path that the DOS path leads to, or where it was looked for when a
  // directory on the way is missing; the path as written for an unmapped drive.
  std::string TrueName(const std::string& path) const;
  // A new file of a unique name in the directory, open for reading and writing; name is
  // its DOS path (the directory, a separator, the file's name).
  int CreateTemporaryFile(const std::string& directory, DosHandle& handle, std::string& name);
  int DeleteFile(const std::string& path);
  // One record appended to a file, made if missing, in one write on the file opened for
  // appending only.
  int AppendRecord(const std::string& path, std::string_view record);
  // The bytes free to the program's user on the disk that holds the directory.
  int DiskFreeSpace(const std::string& directory, uint64_t& free_bytes);
  // The host path of the current directory, where relative DOS paths start.
  std::string CurrentDirectory() const;
  // Why the last Open, ReplaceFile, CreateTemporaryFile or DeleteFile failed; cause None
  // when it succeeded.
  const DosExtendedError& LastError() const { return last_error_; }

  // Test seam: every ReplaceFile step asks the fault first.
  void SetReplaceFault(ReplaceFault fault) { replace_fault_ = std::move(fault); }

  // The two host calls that put the temporary file in the old one's place, each
  // answering 0 or the Windows error: MoveFileExW, and ReplaceFileW with a backup name.
  // A test hands in calls that fail as Windows documents they can.
  struct HostReplaceCalls {
    std::function<unsigned long(const std::wstring& from, const std::wstring& to)> move;
    std::function<unsigned long(const std::wstring& replaced, const std::wstring& replacement,
                                const std::wstring& backup)>
        replace;
  };
  static HostReplaceCalls WindowsReplaceCalls();
  void SetHostReplaceCalls(HostReplaceCalls calls) { host_replace_ = std::move(calls); }

 private:
  struct OpenFile {
    void* handle = nullptr;  // a HANDLE; none for a device
    DosDevice device = DosDevice::None;
    bool writable = false;
  };
  DosHandle NewHandle();
  int Fault(ReplaceStep step) const { return replace_fault_ ? replace_fault_(step) : 0; }
  // Record the outcome of a call for LastError, and answer its DOS error.
  int Succeeded();
  int Failed(int error, DosErrorCause cause, const std::string& host_path, std::string reason);
  int FailedToResolve(const ResolvedPath& where);
  int FailedOnHost(int error, unsigned long host_error, const std::string& host_path);
  // The temporary file moved over the target; 0 or the Windows error of the last try.
  unsigned long MoveIntoPlace(const std::wstring& temporary, const std::wstring& target, bool existed);

  EnvironmentLookup environment_;
  std::function<void(std::string_view)> con_write_;
  ReplaceFault replace_fault_;
  HostReplaceCalls host_replace_ = WindowsReplaceCalls();
  DosExtendedError last_error_;
  std::map<DosHandle, OpenFile> files_;
  DosHandle next_handle_ = 5;  // 0 to 4 are DOS's standard handles
  uint32_t temporary_serial_ = 0;
};

}  // namespace vanto
