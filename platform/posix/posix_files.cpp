// The POSIX host's file system under the DOS file layer: descriptors, errno, the write
// permission bits as DOS's read-only attribute, names found ignoring ASCII case.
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

#include "platform/host_files.h"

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

// A refusal put in DOS's terms, its DOS error from the errno as for an open in mode.
HostResult RefusedAs(const HostRefusal& why, OpenMode mode) {
  return {ErrnoOpenError(why.host_error, mode), RefusalCause(why), RefusalReason(why)};
}

HostResult Worked() { return {}; }

// A failure whose DOS error the caller decides: only the host's words matter.
HostResult FailedWith(int host_error) {
  return {dos::kWriteError, DosErrorCause::Other, HostErrorText(host_error)};
}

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
    return ErrnoOpenError(why.host_error, mode);
  }

  auto refuse = [&fd, &why](int error, int host_error) {
    close(fd);
    fd = -1;
    why.host_error = host_error;
    return error;
  };
  struct stat status {};
  if (fstat(fd, &status) != 0) return refuse(ErrnoOpenError(errno, mode), errno);
  if (S_ISDIR(status.st_mode)) return refuse(dos::kAccessDenied, EISDIR);
  if (mode != OpenMode::ReadOnly && !created && HasReadOnlyAttribute(status)) {
    why.read_only_attribute = true;
    return refuse(dos::kAccessDenied, EACCES);
  }
  // Anything but a regular file (a FIFO, a terminal) stays non-blocking: what it has not
  // got now reads as the end of the file, so a door never waits on it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (S_ISREG(status.st_mode) && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    return refuse(ErrnoOpenError(errno, mode), errno);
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

// A new file of a name no other has: the directory, then prefix and six characters.
HostResult MakeUnique(const std::string& directory, const std::string& prefix, HostFile& file,
                      std::string& host_path) {
  host_path = directory + (directory.back() == '/' ? "" : "/") + prefix + "XXXXXX";
  const int fd = mkostemp(host_path.data(), O_CLOEXEC);
  if (fd < 0) {
    const int host_error = errno;
    return {ErrnoOpenError(host_error, OpenMode::Create), DosErrorCause::Other,
            HostErrorText(host_error)};
  }
  file = fd;
  return {};
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

int Descriptor(HostFile file) { return static_cast<int>(file); }

class PosixFiles final : public HostFiles {
 public:
  // No variable maps a drive letter: it leads nowhere.
  std::optional<std::string> UnmappedDrive(char) const override { return std::nullopt; }

  size_t Root(std::string_view rest, std::string& directory) const override {
    if (rest.front() == '\\' || rest.front() == '/') directory = "/";
    return 0;
  }

  std::string Join(const std::string& directory, std::string_view name) const override {
    if (directory.empty()) return std::string(name);
    std::string joined = directory;
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
  }

  bool IsDirectory(const std::string& directory) const override {
    if (directory.empty()) return true;
    struct stat status {};
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

  // The exact spelling first, else the first name in byte order that matches ignoring
  // ASCII case.
  int FindName(const std::string& directory, std::string_view name, bool,
               std::string& spelling) const override {
    struct stat status {};
    if (lstat(Join(directory, name).c_str(), &status) == 0) {
      spelling = name;
      return dos::kOk;
    }
    const int lookup_error = errno;
    if (lookup_error == EACCES) return dos::kAccessDenied;
    if (lookup_error != ENOENT) return dos::kPathNotFound;  // ENOTDIR, ENAMETOOLONG, ELOOP

    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
      // A directory we may search but not list: only exact names can be found in it.
      return errno == EACCES ? dos::kFileNotFound : dos::kPathNotFound;
    }
    std::optional<std::string> best;
    while (const dirent* entry = readdir(listing)) {
      const std::string_view candidate(entry->d_name);
      // std::string_view compares as unsigned bytes, which is the byte order wanted.
      if (EqualsIgnoringCase(candidate, name) && (!best || candidate < *best)) {
        best = std::string(candidate);
      }
    }
    closedir(listing);
    if (!best) return dos::kFileNotFound;
    spelling = *best;
    return dos::kOk;
  }

  std::string FromRoot(const std::string& host_path) const override {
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

  // Where a directory on the way is missing, the rest stays as the DOS path wrote it, and
  // its backslashes are separators all the same.
  std::string AsWritten(const std::string& host_path) const override {
    std::string written = host_path;
    std::replace(written.begin(), written.end(), '\\', '/');
    return written;
  }

  std::string DirectoryOf(const std::string& host_path) const override {
    const size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return host_path.substr(0, slash);
  }

  std::string ResolveWords(int error) const override {
    return HostErrorText(error == dos::kAccessDenied ? EACCES : ENOENT);
  }

  HostResult Open(const std::string& host_path, OpenMode mode, HostFile& file) override {
    int fd = -1;
    HostRefusal why;
    const int error = OpenHostFile(host_path, mode, fd, why);
    if (error != dos::kOk) return {error, RefusalCause(why), RefusalReason(why)};
    file = fd;
    return Worked();
  }

  HostResult OpenToAppend(const std::string& host_path, HostFile& file) override {
    // O_NONBLOCK: a FIFO with no reader must not hold the program at its end.
    const int fd = open(host_path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
      const HostRefusal why{errno, false};
      // Not there to be refused: the directory refuses a new file.
      struct stat status {};
      if ((why.host_error == EACCES || why.host_error == EROFS) &&
          lstat(host_path.c_str(), &status) != 0 && errno == ENOENT) {
        return {dos::kAccessDenied, DosErrorCause::Other,
                "it is not there, and no file can be made in " + FromRoot(DirectoryOf(host_path)) +
                    " (" + HostErrorText(why.host_error) + ")"};
      }
      return RefusedAs(why, OpenMode::Create);
    }
    file = fd;
    return Worked();
  }

  HostResult CreateUnique(const std::string& directory, HostFile& file,
                          std::string& host_path) override {
    return MakeUnique(directory, ".vanto-", file, host_path);
  }

  // Named after the file it replaces, so that the next replace of that file (one door
  // per node menu) takes away what a killed one left behind.
  HostResult CreateReplacement(const std::string& target, const std::string& directory,
                               HostFile& file, std::string& host_path) override {
    const std::string prefix = TemporaryPrefix(target);
    RemoveLeftoverTemporaries(directory, prefix);
    return MakeUnique(directory, prefix, file, host_path);
  }

  int Read(HostFile file, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    while (got < count) {
      const ssize_t n = read(Descriptor(file), buffer + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // nothing more now
      if (n < 0) return dos::kReadError;
      if (n == 0) break;
      got += static_cast<uint32_t>(n);
    }
    return dos::kOk;
  }

  HostResult Write(HostFile file, const uint8_t* data, size_t count) override {
    return WriteAll(Descriptor(file), data, count) ? Worked() : FailedWith(errno);
  }

  HostResult WriteOnce(HostFile file, const uint8_t* data, size_t count, size_t& written) override {
    ssize_t n = -1;
    do {
      n = write(Descriptor(file), data, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FailedWith(errno);
    written = static_cast<size_t>(n);
    return Worked();
  }

  void CutBack(HostFile file, size_t count) override {
    const off_t end = lseek(Descriptor(file), 0, SEEK_CUR);
    struct stat now {};
    if (end >= static_cast<off_t>(count) && fstat(Descriptor(file), &now) == 0 && now.st_size == end) {
      [[maybe_unused]] const int cut = ftruncate(Descriptor(file), end - static_cast<off_t>(count));
    }
  }

  bool Seek(HostFile file, uint32_t offset) override {
    return lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
  }

  int SetEnd(HostFile file) override {
    // A FIFO has no end to set.
    struct stat status {};
    if (fstat(Descriptor(file), &status) != 0 || !S_ISREG(status.st_mode)) return dos::kOk;
    const off_t position = lseek(Descriptor(file), 0, SEEK_CUR);
    if (position < 0 || ftruncate(Descriptor(file), position) != 0) {
      return errno == EPERM || errno == EACCES ? dos::kAccessDenied : dos::kWriteError;
    }
    return dos::kOk;
  }

  std::optional<bool> IsDiskFile(HostFile file) override {
    struct stat status {};
    if (fstat(Descriptor(file), &status) != 0) return std::nullopt;
    return S_ISREG(status.st_mode);
  }

  bool Size(HostFile file, uint64_t& size) override {
    struct stat status {};
    if (fstat(Descriptor(file), &status) != 0) return false;
    size = S_ISREG(status.st_mode) && status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
    return true;
  }

  HostResult Sync(HostFile file) override {
    return fsync(Descriptor(file)) == 0 ? Worked() : FailedWith(errno);
  }

  HostResult Close(HostFile file) override {
    // Linux has released the descriptor even when close reports EINTR.
    if (close(Descriptor(file)) != 0 && errno != EINTR) return FailedWith(errno);
    return Worked();
  }

  HostResult CheckReplaceable(std::string& target, bool& existed) override {
    // Through a symbolic link the link stays and the file it names gets the content.
    struct stat status {};
    if (lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      if (char* real = realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    existed = stat(target.c_str(), &status) == 0;
    if (!existed) {
      return errno == ENOENT ? Worked() : RefusedAs({errno, false}, OpenMode::Create);
    }
    if (!S_ISREG(status.st_mode)) return {dos::kAccessDenied, DosErrorCause::Other, "not a regular file"};
    if (HasReadOnlyAttribute(status)) return {dos::kAccessDenied, DosErrorCause::Refused, kReadOnlyReason};
    // Replacing what we could not open for writing would bypass its permissions.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      return RefusedAs({errno, false}, OpenMode::ReadWrite);
    }
    return Worked();
  }

  HostResult TakeOverMode(HostFile replacement, const std::string& target, bool existed) override {
    struct stat status {};
    existed = existed && stat(target.c_str(), &status) == 0;
    if (existed) {
      // Best effort: only root may hand the file back to another owner. Before fchmod,
      // because a change of owner clears the set-user-ID bit.
      [[maybe_unused]] const int owner_kept = fchown(Descriptor(replacement), status.st_uid, status.st_gid);
    }
    const mode_t mode = existed ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
    return fchmod(Descriptor(replacement), mode) == 0 ? Worked() : FailedWith(errno);
  }

  HostResult Rename(std::string& from, const std::string& to, bool) override {
    if (rename(from.c_str(), to.c_str()) == 0) return Worked();
    const int host_error = errno;
    return {ErrnoRenameError(host_error), DosErrorCause::Other, HostErrorText(host_error)};
  }

  HostResult SyncDirectory(const std::string& directory) override {
    const int directory_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0) return Worked();
    const bool synced = fsync(directory_fd) == 0 || errno == EINVAL;
    const int sync_error = errno;
    close(directory_fd);
    return synced ? Worked() : FailedWith(sync_error);
  }

  HostResult Remove(const std::string& host_path) override {
    struct stat status {};
    if (lstat(host_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      return {dos::kAccessDenied, DosErrorCause::Other, HostErrorText(EISDIR)};
    }
    if (unlink(host_path.c_str()) == 0) return Worked();
    const HostRefusal why{errno, false};
    return {why.host_error == ENOENT ? dos::kFileNotFound : dos::kAccessDenied, RefusalCause(why),
            RefusalReason(why)};
  }

  HostResult FreeSpace(const std::string& directory, uint64_t& free_bytes) override {
    struct statvfs disk {};
    if (statvfs(directory.c_str(), &disk) != 0) {
      const int host_error = errno;
      return {host_error == ENOENT ? dos::kPathNotFound : dos::kAccessDenied,
              host_error == ENOENT ? DosErrorCause::NotFound : DosErrorCause::Other,
              HostErrorText(host_error)};
    }
    free_bytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    return Worked();
  }
};

}  // namespace

std::unique_ptr<HostFiles> MakeHostFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace vanto
