// DOS files over a host's file system (host_files.h): DOS paths mapped to host paths
// (dos_path.h), DOS's handles and open modes, the NUL and CON devices, the DOS error
// numbers with the extended error and its cause, and a replace that a reader sees whole
// or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_path.h"
#include "platform/host_files.h"
#include "platform/platform.h"

// windows.h names DeleteFile and ReplaceFile as macros; the members keep their names.
#undef DeleteFile
#undef ReplaceFile

namespace vanto {

class DosFileSystem {
 public:
  // con_write receives the bytes written to a CON handle.
  DosFileSystem(std::unique_ptr<HostFiles> host, EnvironmentLookup environment,
                std::function<void(std::string_view)> con_write);
  // On this host's file system.
  DosFileSystem(EnvironmentLookup environment, std::function<void(std::string_view)> con_write)
      : DosFileSystem(MakeHostFiles(), std::move(environment), std::move(con_write)) {}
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
  // that is not a disk file (a terminal, a FIFO, a socket, a COM port); 0 for a file.
  int DeviceInfo(DosHandle handle, uint16_t& info);
  // A temporary file in the same directory, written, flushed, renamed over the old.
  int ReplaceFile(const std::string& path, std::span<const uint8_t> content);
  // The host path that the DOS path leads to, or where it was looked for when a
  // directory on the way is missing; the path as written for an unmapped drive.
  std::string TrueName(const std::string& path) const;
  // A new file of a unique name in the directory, open for reading and writing; name is
  // its DOS path (the directory, a separator, the file's name).
  int CreateTemporaryFile(const std::string& directory, DosHandle& handle, std::string& name);
  int DeleteFile(const std::string& path);
  // The bytes the user may still write on the disk that holds the directory.
  int DiskFreeSpace(const std::string& directory, uint64_t& free_bytes);
  // One write of the whole record at the end of the file, made if missing.
  int AppendRecord(const std::string& path, std::string_view record);
  // The host path of the current directory, where relative DOS paths start.
  std::string CurrentDirectory() const;
  // Why the last Open, ReplaceFile, CreateTemporaryFile or DeleteFile failed; cause None
  // when it succeeded.
  const DosExtendedError& LastError() const { return last_error_; }

  // Test seam: every ReplaceFile step asks the fault first.
  void SetReplaceFault(ReplaceFault fault) { replace_fault_ = std::move(fault); }

 private:
  struct OpenFile {
    HostFile file = kNoHostFile;  // none for a device
    DosDevice device = DosDevice::None;
    bool writable = false;
  };
  ResolvedPath Resolve(std::string_view path) const { return ResolveDosPath(path, environment_, *host_); }
  OpenFile* Find(DosHandle handle);
  DosHandle Keep(const OpenFile& file);
  int Fault(ReplaceStep step) const { return replace_fault_ ? replace_fault_(step) : 0; }
  void WriteCon(const uint8_t* data, size_t count);
  // Record the outcome of a call for LastError, and answer its DOS error.
  int Succeeded();
  int Failed(int error, DosErrorCause cause, const std::string& host_path, std::string reason);
  int Failed(const HostResult& result, const std::string& host_path);
  int FailedToResolve(const ResolvedPath& where);

  std::unique_ptr<HostFiles> host_;
  EnvironmentLookup environment_;
  std::function<void(std::string_view)> con_write_;
  ReplaceFault replace_fault_;
  DosExtendedError last_error_;
  std::map<DosHandle, OpenFile> files_;
  DosHandle next_handle_ = 5;  // 0 to 4 are DOS's standard handles
};

}  // namespace vanto
