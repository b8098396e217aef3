// What a host's file system does for the DOS file layer (dos_file_system.h, dos_path.h):
// the few calls that differ between hosts, in the host's own terms. Where only the host
// can read its error numbers, a call answers in DOS's (the error, its cause, the host's
// words); everything DOS means (handles, devices, the extended error, the drive map, the
// replace sequence) is written once above these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/platform.h"

namespace vanto {

// A host's open file: a descriptor, or a HANDLE.
using HostFile = intptr_t;
inline constexpr HostFile kNoHostFile = -1;

// How a host call ended: error 0 when it worked, else the DOS error, its cause and the
// host's own words ("Permission denied").
struct HostResult {
  int error = dos::kOk;
  DosErrorCause cause = DosErrorCause::Other;
  std::string reason;
  bool Failed() const { return error != dos::kOk; }
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // Paths. "" is the current directory throughout.
  // Where a drive letter leads that no VANTO_DRIVE_<X> maps: the real drive, or nowhere.
  virtual std::optional<std::string> UnmappedDrive(char letter) const = 0;
  // The root that a path without a drive starts from (a separator, a network share):
  // put into directory; answers how many bytes of rest it took.
  virtual size_t Root(std::string_view rest, std::string& directory) const = 0;
  virtual std::string Join(const std::string& directory, std::string_view name) const = 0;
  virtual bool IsDirectory(const std::string& host_path) const = 0;
  // The spelling that directory has for name: 0, 2 when it has none, or 3 / 5 when the
  // directory cannot be searched. last: the name that is opened or made, where a host
  // may leave a refusal to the open.
  virtual int FindName(const std::string& directory, std::string_view name, bool last,
                       std::string& spelling) const = 0;
  // A host path from the root, for messages that are read far from the current directory.
  virtual std::string FromRoot(const std::string& host_path) const = 0;
  // A host path as the host writes it, for messages: where a directory on the way is
  // missing, the rest is as the DOS path wrote it.
  virtual std::string AsWritten(const std::string& host_path) const = 0;
  virtual std::string DirectoryOf(const std::string& host_path) const = 0;
  // The host's words for a path that leads nowhere (2, 3) or through a directory that
  // may not be searched (5).
  virtual std::string ResolveWords(int error) const = 0;

  // Open files.
  // As DOS opens: directories never, and for writing never a read-only file; Create cuts
  // an existing file only once it is open for writing.
  virtual HostResult Open(const std::string& host_path, OpenMode mode, HostFile& file) = 0;
  // For writing at the end only, made if missing.
  virtual HostResult OpenToAppend(const std::string& host_path, HostFile& file) = 0;
  // A new file of a name no other file has in the directory (".vanto-" and six letters),
  // open for reading and writing; host_path is its path.
  virtual HostResult CreateUnique(const std::string& directory, HostFile& file,
                                  std::string& host_path) = 0;
  // got is fewer than count where the file ends, or where a pipe has no more just now;
  // 0 or a DOS error.
  virtual int Read(HostFile file, uint8_t* buffer, uint32_t count, uint32_t& got) = 0;
  virtual HostResult Write(HostFile file, const uint8_t* data, size_t count) = 0;  // all of it
  // One write request, so that records appended by several programs never mix.
  virtual HostResult WriteOnce(HostFile file, const uint8_t* data, size_t count,
                               size_t& written) = 0;
  // Takes the last count bytes of a file opened to append off again, unless another
  // program has appended behind them meanwhile; a host that cannot leaves them.
  virtual void CutBack(HostFile file, size_t count) = 0;
  virtual bool Seek(HostFile file, uint32_t offset) = 0;
  // The file's end at the position; what is no disk file has none to set. 0 or a DOS error.
  virtual int SetEnd(HostFile file) = 0;
  // false for a device, pipe or socket; nothing when the host cannot tell.
  virtual std::optional<bool> IsDiskFile(HostFile file) = 0;
  virtual bool Size(HostFile file, uint64_t& size) = 0;  // 0 for what is no disk file
  virtual HostResult Sync(HostFile file) = 0;
  virtual HostResult Close(HostFile file) = 0;

  // Whole files.
  // Whether the file may be replaced by a new one beside it. target may change to the
  // file that a link leads to; existed says whether it is there.
  virtual HostResult CheckReplaceable(std::string& target, bool& existed) = 0;
  // A new file in the directory for target's new content, open for reading and
  // writing, as CreateUnique makes one; a host may name it after target and take away
  // what a replace of target that was killed left there.
  virtual HostResult CreateReplacement(const std::string& target, const std::string& directory,
                                       HostFile& file, std::string& host_path) = 0;
  // The replacement gets the old file's owner and mode, or a new file's.
  virtual HostResult TakeOverMode(HostFile replacement, const std::string& target,
                                  bool existed) = 0;
  // Moves from over to, in one step. A host that can fail half-way clears from where
  // it then holds the only copy of the content, which must stay.
  virtual HostResult Rename(std::string& from, const std::string& to, bool to_existed) = 0;
  // Makes a rename in the directory last on the disk.
  virtual HostResult SyncDirectory(const std::string& directory) = 0;
  virtual HostResult Remove(const std::string& host_path) = 0;  // a file, never a directory
  // The bytes the program's user may still write on the disk that holds the directory.
  virtual HostResult FreeSpace(const std::string& directory, uint64_t& free_bytes) = 0;
};

// This host's file system, made by its side of platform/.
std::unique_ptr<HostFiles> MakeHostFiles();

// DOS's error for an errno value: the POSIX host's own, and the faults a test injects
// into a replace on any host.
int ErrnoOpenError(int host_error, OpenMode mode);
int ErrnoRenameError(int host_error);
std::string ErrnoWords(int host_error);

}  // namespace vanto
