#include "platform/posix/dos_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vanto {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// No write bit at all is DOS's read-only attribute; it binds root too.
bool HasReadOnlyAttribute(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & kAnyWriteBit) == 0;
}

// The host's text for an errno value.
std::string HostErrorText(int host_error) {
  char buffer[256];
  return strerror_r(host_error, buffer, sizeof buffer);
}

// The reason given for a file that carries the read-only attribute.
constexpr const char* kReadOnlyReason =
    "no write permission bit, the read-only attribute that binds every user";

// What the host said when it refused an open: its errno, or the read-only attribute.
struct HostRefusal {
  int host_error = 0;
  bool read_only_attribute = false;
  bool unreadable = false;  // with the attribute: this user may not read it either
};

DosErrorCause RefusalCause(const HostRefusal& why) {
  if (why.read_only_attribute) return DosErrorCause::Refused;
  switch (why.host_error) {
    case ENOENT:
      return DosErrorCause::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return DosErrorCause::Refused;
    default:
      return DosErrorCause::Other;
  }
}

std::string RefusalReason(const HostRefusal& why) {
  if (!why.read_only_attribute) return HostErrorText(why.host_error);
  return std::string(kReadOnlyReason) +
         (why.unreadable ? ", and no read permission for this user either" : "");
}

// A host path as the host writes it: where a directory on the way is missing, the rest
// stays as the DOS path wrote it, and its backslashes are separators all the same.
std::string WithHostSeparators(std::string host_path) {
  std::replace(host_path.begin(), host_path.end(), '\\', '/');
  return host_path;
}

// A host path from the root, for messages that are read far from the current directory.
std::string FromRoot(const std::string& host_path) {
  if (host_path.empty() || host_path.front() == '/') return host_path;
  // getcwd sizes its own buffer: a PATH_MAX array would be 4 KB of stack on every
  // failed call, an optional file that is absent among them.
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return host_path;
  std::string absolute = current;
  std::free(current);
  if (host_path == ".") return absolute;
  if (absolute.back() != '/') absolute += '/';
  return absolute + host_path;
}

int OpenError(int host_error, OpenMode mode) {
  switch (host_error) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
      return dos::kWriteError;
    case EIO:
      return mode == OpenMode::ReadOnly ? dos::kReadError : dos::kWriteError;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
      return dos::kAccessDenied;
  }
}

int RenameError(int host_error) {
  switch (host_error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case EISDIR:
      return dos::kAccessDenied;
    default:
      return dos::kWriteError;
  }
}

// Opens a host file as DOS would: directories never, and writing never to a file with
// the read-only attribute. Create truncates only after that test has passed.
int OpenHostFile(const std::string& path, OpenMode mode, int& fd, HostRefusal& why) {
  // O_NONBLOCK keeps a FIFO from hanging the open; a regular file loses it again below.
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = false;
  switch (mode) {
    case OpenMode::ReadOnly:
      fd = open(path.c_str(), O_RDONLY | kFlags);
      break;
    case OpenMode::ReadWrite:
      fd = open(path.c_str(), O_RDWR | kFlags);
      break;
    case OpenMode::Create:
      fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST) {
        fd = open(path.c_str(), O_RDWR | kFlags);
        // Gone again, or a dangling symbolic link: make the file after all.
        if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
      }
      break;
  }
  if (fd < 0) {
    why.host_error = errno;
    // Refused a file without a write bit: the read-only attribute says why, for every
    // user alike, not only root, whom the host would have let through.
    struct stat status {};
    if (why.host_error == EACCES && mode != OpenMode::ReadOnly && stat(path.c_str(), &status) == 0 &&
        HasReadOnlyAttribute(status)) {
      why.read_only_attribute = true;
      why.unreadable = faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0;
    }
    return OpenError(why.host_error, mode);
  }

  auto refuse = [&fd, &why](int error, int host_error) {
    close(fd);
    fd = -1;
    why.host_error = host_error;
    return error;
  };
  struct stat status {};
  if (fstat(fd, &status) != 0) return refuse(OpenError(errno, mode), errno);
  if (S_ISDIR(status.st_mode)) return refuse(dos::kAccessDenied, EISDIR);
  if (mode != OpenMode::ReadOnly && !created && HasReadOnlyAttribute(status)) {
    why.read_only_attribute = true;
    return refuse(dos::kAccessDenied, EACCES);
  }
  // Anything but a regular file (a FIFO, a terminal) stays non-blocking: what it has not
  // got now reads as the end of the file, so a door never waits on it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (S_ISREG(status.st_mode) && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    return refuse(OpenError(errno, mode), errno);
  }
  if (mode == OpenMode::Create && !created && S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0) {
    return refuse(errno == EPERM || errno == EACCES ? dos::kAccessDenied : dos::kWriteError, errno);
  }
  return dos::kOk;
}

// Writes all of data; false on any failure, a write that makes no progress included
// (errno then says why; no progress counts as a full disk).
bool WriteAll(int fd, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t written = write(fd, data + done, count - done);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// The process's file-creation mask, read without changing it (umask() would, for a
// moment, for every thread).
// The file is read with open and read: a stream for it would link in the whole stream
// and locale library, which every waiting door would then carry.
mode_t CurrentUmask() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  std::string status;
  char chunk[512];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    status.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  for (size_t line = 0; line < status.size();) {
    if (status.compare(line, 6, "Umask:") == 0)
      return static_cast<mode_t>(std::strtoul(status.c_str() + line + 6, nullptr, 8) & 0777);
    const size_t end = status.find('\n', line);
    if (end == std::string::npos) break;
    line = end + 1;
  }
  return 022;
}

// A replace's temporary file: "." + the file's name + ".vanto-" and six characters of
// mkostemp's; ".vanto-" alone for a name too long to carry.
std::string TemporaryPrefix(const std::string& target) {
  constexpr size_t kLongestNamed = 200;
  const std::string name = target.substr(target.rfind('/') + 1);
  return name.size() > kLongestNamed ? ".vanto-" : "." + name + ".vanto-";
}

// Every temporary file of that prefix in the directory: left by a replace that was
// killed between making it and the rename.
void RemoveLeftoverTemporaries(const std::string& directory, const std::string& prefix) {
  constexpr size_t kUniquePart = 6;
  if (prefix == ".vanto-") return;  // shared by every long name: not this file's alone
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kUniquePart || !name.starts_with(prefix)) continue;
    const std::string path = directory + (directory.back() == '/' ? "" : "/") + std::string(name);
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) unlink(path.c_str());
  }
  closedir(listing);
}

std::string DirectoryOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

}  // namespace

DosFileSystem::DosFileSystem(EnvironmentLookup environment,
                             std::function<void(std::string_view)> con_write)
    : environment_(std::move(environment)), con_write_(std::move(con_write)) {}

DosFileSystem::~DosFileSystem() {
  for (const auto& [handle, file] : files_) {
    if (file.fd >= 0) close(file.fd);
  }
}

DosHandle DosFileSystem::NewHandle() { return NextFreeHandle(files_, next_handle_); }

int DosFileSystem::Succeeded() {
  last_error_ = DosExtendedError{};
  return dos::kOk;
}

int DosFileSystem::Failed(int error, DosErrorCause cause, const std::string& host_path,
                          std::string reason) {
  last_error_ = DosExtendedError{};
  last_error_.error = error;
  last_error_.cause = cause;
  last_error_.host_path = WithHostSeparators(FromRoot(host_path));
  last_error_.reason = std::move(reason);
  return error;
}

int DosFileSystem::FailedToResolve(const ResolvedPath& where) {
  if (where.unmapped_drive != 0) {
    Failed(where.error, DosErrorCause::DriveNotMapped, "", where.drive_problem);
    last_error_.drive = where.unmapped_drive;
    return where.error;
  }
  if (!where.unsearchable_directory.empty()) {
    return Failed(where.error, DosErrorCause::DirectoryRefused, where.unsearchable_directory,
                  HostErrorText(EACCES));
  }
  const bool missing = where.error == dos::kFileNotFound || where.error == dos::kPathNotFound;
  return Failed(where.error, missing ? DosErrorCause::NotFound : DosErrorCause::Other,
                where.host_path, missing ? HostErrorText(ENOENT) : "");
}

int DosFileSystem::Open(const std::string& path, OpenMode mode, DosHandle& handle) {
  const ResolvedPath where = ResolveDosPath(path, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  OpenFile file;
  file.device = where.device;
  file.writable = mode != OpenMode::ReadOnly;
  if (file.device == DosDevice::None) {
    HostRefusal why;
    const int error = OpenHostFile(where.host_path, mode, file.fd, why);
    if (error != dos::kOk) {
      return Failed(error, RefusalCause(why), where.host_path, RefusalReason(why));
    }
  }
  handle = NewHandle();
  files_[handle] = file;
  return Succeeded();
}

int DosFileSystem::Read(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  if (found->second.device != DosDevice::None) return dos::kOk;  // NUL and CON read empty
  while (got < count) {
    const ssize_t n = read(found->second.fd, buffer + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // nothing more now
    if (n < 0) return dos::kReadError;
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return dos::kOk;
}

int DosFileSystem::Write(DosHandle handle, const uint8_t* data, uint32_t count) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  const OpenFile& file = found->second;
  if (!file.writable) return dos::kAccessDenied;
  if (count == 0) {
    // DOS sets the file's end at the position; a device or a FIFO has none to set.
    struct stat status {};
    if (file.device != DosDevice::None || fstat(file.fd, &status) != 0 ||
        !S_ISREG(status.st_mode)) {
      return dos::kOk;
    }
    const off_t position = lseek(file.fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file.fd, position) != 0) {
      return errno == EPERM || errno == EACCES ? dos::kAccessDenied : dos::kWriteError;
    }
    return dos::kOk;
  }
  switch (file.device) {
    case DosDevice::Nul:
      return dos::kOk;
    case DosDevice::Con:
      if (con_write_) con_write_(std::string_view(reinterpret_cast<const char*>(data), count));
      return dos::kOk;
    case DosDevice::None:
      break;
  }
  return WriteAll(file.fd, data, count) ? dos::kOk : dos::kWriteError;
}

int DosFileSystem::Seek(DosHandle handle, uint32_t offset) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  if (found->second.device != DosDevice::None) return dos::kOk;
  if (lseek(found->second.fd, static_cast<off_t>(offset), SEEK_SET) < 0) return dos::kReadError;
  return dos::kOk;
}

int DosFileSystem::FileSize(DosHandle handle, uint32_t& size) {
  size = 0;
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  if (found->second.device != DosDevice::None) return dos::kOk;
  struct stat status {};
  if (fstat(found->second.fd, &status) != 0) return dos::kReadError;
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    size = static_cast<uint32_t>(std::min<off_t>(status.st_size, UINT32_MAX));
  }
  return dos::kOk;
}

int DosFileSystem::DeviceInfo(DosHandle handle, uint16_t& info) {
  info = 0;
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  if (const std::optional<uint16_t> device = DeviceInfoOf(found->second.device)) {
    info = *device;
    return dos::kOk;
  }
  struct stat status {};
  if (fstat(found->second.fd, &status) != 0) return dos::kInvalidHandle;
  if (!S_ISREG(status.st_mode)) info = dos::kDeviceInfoIsDevice;
  return dos::kOk;
}

int DosFileSystem::DiskFreeSpace(const std::string& directory, uint64_t& free_bytes) {
  free_bytes = 0;
  const std::string dos_directory = AsDosDirectory(directory);
  const ResolvedPath where = ResolveDosPath(dos_directory, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  struct statvfs disk {};
  if (statvfs(where.host_path.empty() ? "." : where.host_path.c_str(), &disk) != 0) {
    const int host_error = errno;
    return Failed(host_error == ENOENT ? dos::kPathNotFound : dos::kAccessDenied,
                  host_error == ENOENT ? DosErrorCause::NotFound : DosErrorCause::Other,
                  where.host_path, HostErrorText(host_error));
  }
  free_bytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
  return Succeeded();
}

int DosFileSystem::Close(DosHandle handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  const int fd = found->second.fd;
  files_.erase(found);
  // Linux has released the descriptor even when close reports EINTR.
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) return dos::kWriteError;
  return dos::kOk;
}

int DosFileSystem::ReplaceFile(const std::string& path, std::span<const uint8_t> content) {
  const ResolvedPath where = ResolveDosPath(path, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  if (where.device == DosDevice::Nul) return Succeeded();
  if (where.device == DosDevice::Con) {
    if (con_write_) {
      con_write_(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    }
    return Succeeded();
  }

  // Through a symbolic link the link stays and the file it names gets the content.
  std::string target = where.host_path;
  struct stat status {};
  if (lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const bool existed = stat(target.c_str(), &status) == 0;
  if (existed) {
    if (!S_ISREG(status.st_mode)) {
      return Failed(dos::kAccessDenied, DosErrorCause::Other, target, "not a regular file");
    }
    if (HasReadOnlyAttribute(status)) {
      return Failed(dos::kAccessDenied, DosErrorCause::Refused, target, kReadOnlyReason);
    }
    // Replacing what we could not open for writing would bypass its permissions.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      const HostRefusal why{errno, false};
      return Failed(OpenError(why.host_error, OpenMode::ReadWrite), RefusalCause(why), target,
                    RefusalReason(why));
    }
  } else if (errno != ENOENT) {
    const HostRefusal why{errno, false};
    return Failed(OpenError(why.host_error, OpenMode::Create), RefusalCause(why), target,
                  RefusalReason(why));
  }

  const std::string directory = DirectoryOf(target);
  // Each failure up to the rename leaves the old file as it was, and says so.
  auto not_done = [this, &directory](int error, DosErrorCause cause, int host_error) {
    return Failed(error, cause, directory, HostErrorText(host_error));
  };
  // Named after the file it replaces, so that the next replace of that file (one door
  // per node menu) takes away what a killed one left behind.
  const std::string prefix = TemporaryPrefix(target);
  RemoveLeftoverTemporaries(directory, prefix);
  std::string temporary = directory + (directory.back() == '/' ? "" : "/") + prefix + "XXXXXX";
  if (const int injected = Fault(ReplaceStep::CreateTemporary); injected != 0) {
    return not_done(OpenError(injected, OpenMode::Create), DosErrorCause::TemporaryNotMade,
                    injected);
  }
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int host_error = errno;
    return not_done(OpenError(host_error, OpenMode::Create), DosErrorCause::TemporaryNotMade,
                    host_error);
  }
  auto fail = [&fd, &temporary, &not_done](int error, DosErrorCause cause, int host_error) {
    if (fd >= 0) close(fd);
    unlink(temporary.c_str());
    return not_done(error, cause, host_error);
  };

  if (existed) {
    // Best effort: only root may hand the file back to another owner. Before fchmod,
    // because a change of owner clears the set-user-ID bit.
    [[maybe_unused]] const int owner_kept = fchown(fd, status.st_uid, status.st_gid);
  }
  const mode_t mode = existed ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (fchmod(fd, mode) != 0) {
    return fail(dos::kAccessDenied, DosErrorCause::TemporaryNotMade, errno);
  }

  size_t done = 0;
  while (done < content.size()) {
    const size_t chunk = std::min<size_t>(content.size() - done, kReplaceChunk);
    if (const int injected = Fault(ReplaceStep::Write); injected != 0) {
      return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, injected);
    }
    if (!WriteAll(fd, content.data() + done, chunk)) {
      return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, errno);
    }
    done += chunk;
  }
  if (const int injected = Fault(ReplaceStep::SyncFile); injected != 0) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, injected);
  }
  if (fsync(fd) != 0) return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, errno);
  const int close_fault = Fault(ReplaceStep::CloseFile);
  const int closed = close(fd);
  const int close_error = closed != 0 ? errno : 0;
  fd = -1;
  if (close_fault != 0) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, close_fault);
  }
  if (closed != 0 && close_error != EINTR) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, close_error);
  }

  if (const int injected = Fault(ReplaceStep::Rename); injected != 0) {
    return fail(RenameError(injected), DosErrorCause::TemporaryNotRenamed, injected);
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int host_error = errno;
    return fail(RenameError(host_error), DosErrorCause::TemporaryNotRenamed, host_error);
  }

  // The rename itself must reach the disk before the old content is taken as gone.
  if (const int injected = Fault(ReplaceStep::SyncDirectory); injected != 0) {
    return Failed(dos::kWriteError, DosErrorCause::Other, directory, HostErrorText(injected));
  }
  const int directory_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd >= 0) {
    const bool synced = fsync(directory_fd) == 0 || errno == EINVAL;
    const int sync_error = errno;
    close(directory_fd);
    if (!synced) {
      return Failed(dos::kWriteError, DosErrorCause::Other, directory, HostErrorText(sync_error));
    }
  }
  return Succeeded();
}

int DosFileSystem::CreateTemporaryFile(const std::string& directory, DosHandle& handle,
                                       std::string& name) {
  const std::string dos_directory = AsDosDirectory(directory);
  const ResolvedPath where = ResolveDosPath(dos_directory, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  std::string temporary =
      where.host_path + (where.host_path.back() == '/' ? "" : "/") + ".vanto-XXXXXX";
  OpenFile file;
  file.fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (file.fd < 0) {
    const int host_error = errno;
    return Failed(OpenError(host_error, OpenMode::Create), DosErrorCause::TemporaryNotMade,
                  where.host_path, HostErrorText(host_error));
  }
  file.writable = true;
  name = dos_directory + temporary.substr(temporary.rfind('/') + 1);
  handle = NewHandle();
  files_[handle] = file;
  return Succeeded();
}

int DosFileSystem::DeleteFile(const std::string& path) {
  const ResolvedPath where = ResolveDosPath(path, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  if (where.device != DosDevice::None) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "a device");
  }
  struct stat status {};
  if (lstat(where.host_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, HostErrorText(EISDIR));
  }
  if (unlink(where.host_path.c_str()) != 0) {
    const HostRefusal why{errno, false};
    return Failed(why.host_error == ENOENT ? dos::kFileNotFound : dos::kAccessDenied,
                  RefusalCause(why), where.host_path, RefusalReason(why));
  }
  return Succeeded();
}

int DosFileSystem::AppendRecord(const std::string& path, std::string_view record) {
  const ResolvedPath where = ResolveDosPath(path, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  if (where.device == DosDevice::Nul) return Succeeded();
  if (where.device == DosDevice::Con) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "a device");
  }
  // O_NONBLOCK: a FIFO with no reader must not hold the program at its end.
  const int fd = open(where.host_path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    const HostRefusal why{errno, false};
    // Not there to be refused: the directory refuses a new file.
    struct stat status {};
    if ((why.host_error == EACCES || why.host_error == EROFS) &&
        lstat(where.host_path.c_str(), &status) != 0 && errno == ENOENT) {
      return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path,
                    "it is not there, and no file can be made in " +
                        FromRoot(DirectoryOf(where.host_path)) + " (" +
                        HostErrorText(why.host_error) + ")");
    }
    return Failed(OpenError(why.host_error, OpenMode::Create), RefusalCause(why), where.host_path,
                  RefusalReason(why));
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "not a regular file");
  }
  // The test's full disk: the first write takes half, the next fails with its error.
  const int disk_full = Fault(ReplaceStep::AppendWrite);
  bool disk_filled = false;
  auto append = [&](const char* data, size_t count) -> ssize_t {
    if (disk_full != 0 && disk_filled) {
      errno = disk_full;
      return -1;
    }
    disk_filled = true;
    ssize_t done = -1;
    do {
      done = write(fd, data, disk_full != 0 ? count / 2 : count);
    } while (done < 0 && errno == EINTR);
    return done;
  };
  ssize_t written = append(record.data(), record.size());
  // No progress at all counts as a full disk, as in WriteAll.
  int write_errno = written == static_cast<ssize_t>(record.size()) ? 0 : written < 0 ? errno : ENOSPC;
  if (written > 0 && written < static_cast<ssize_t>(record.size())) {
    // A short write says no why: the rest, asked for once, tells (a full disk), or goes.
    const size_t rest = record.size() - static_cast<size_t>(written);
    const ssize_t more = append(record.data() + written, rest);
    if (more == static_cast<ssize_t>(rest)) {
      written = static_cast<ssize_t>(record.size());
      write_errno = 0;
    } else {
      write_errno = more < 0 ? errno : ENOSPC;
      if (more > 0) written += more;
    }
  }
  // A record is whole or not there: a part written is cut off again, unless another
  // program has appended behind it meanwhile.
  if (written > 0 && written < static_cast<ssize_t>(record.size())) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat now {};
    if (end >= written && fstat(fd, &now) == 0 && now.st_size == end) {
      [[maybe_unused]] const int cut = ftruncate(fd, end - written);
    }
  }
  const bool closed = close(fd) == 0;
  if (written != static_cast<ssize_t>(record.size()) || !closed) {
    return Failed(dos::kWriteError, DosErrorCause::Other, where.host_path,
                  write_errno != 0 ? HostErrorText(write_errno) : "written short");
  }
  return Succeeded();
}

std::string DosFileSystem::CurrentDirectory() const { return FromRoot("."); }

std::string DosFileSystem::TrueName(const std::string& path) const {
  const ResolvedPath resolved = ResolveDosPath(path, environment_);
  return resolved.host_path.empty() ? path : WithHostSeparators(resolved.host_path);
}

}  // namespace vanto
