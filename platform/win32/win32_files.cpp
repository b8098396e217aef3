// The Windows host's file system under the DOS file layer: Win32 HANDLEs with 64-bit
// sizes, GetLastError's codes, the read-only attribute, drive letters and network
// shares. Host paths stay CP437 bytes; only the calls see UTF-16.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

namespace vanto {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr const char* kReadOnlyReason = "the read-only attribute is set";

HANDLE AsHandle(HostFile file) { return reinterpret_cast<HANDLE>(file); }
HostFile AsHostFile(HANDLE handle) { return reinterpret_cast<HostFile>(handle); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The DOS error of a refused open, create or delete.
int OpenError(DWORD host_error, OpenMode mode) {
  switch (host_error) {
    case ERROR_FILE_NOT_FOUND:
      return dos::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
      return dos::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dos::kTooManyOpenFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return dos::kWriteError;
    case ERROR_READ_FAULT:
    case ERROR_CRC:
      return mode == OpenMode::ReadOnly ? dos::kReadError : dos::kWriteError;
    default:  // access denied, a sharing violation, a directory, write protect, ...
      return dos::kAccessDenied;
  }
}

DosErrorCause RefusalCause(DWORD host_error) {
  switch (host_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return DosErrorCause::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return DosErrorCause::Refused;
    default:
      return DosErrorCause::Other;
  }
}

// The attributes of a host path (CP437), or INVALID_FILE_ATTRIBUTES with the error.
DWORD HostAttributes(const std::string& host_path, DWORD& error) {
  const DWORD attributes = GetFileAttributesW(Cp437ToWide(host_path).c_str());
  error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  return attributes;
}

HostResult Worked() { return {}; }

// A failure whose DOS error the caller decides: only the host's words matter.
HostResult FailedWith(DWORD host_error) {
  return {dos::kWriteError, DosErrorCause::Other, SystemErrorText(host_error)};
}

// A refusal of the file at host_path put in DOS's terms, worded as the POSIX side
// words it where Windows says only "access denied": a directory, the read-only attribute.
HostResult FailedOnHost(int error, DWORD host_error, const std::string& host_path) {
  DWORD ignored = 0;
  const DWORD attributes = HostAttributes(host_path, ignored);
  const bool denied = host_error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES;
  // A directory is no file to open: no refusal of access.
  if (denied && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {error, DosErrorCause::Other, ErrnoWords(EISDIR)};
  }
  const bool read_only = denied && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return {error, RefusalCause(host_error), read_only ? kReadOnlyReason : SystemErrorText(host_error)};
}

bool IsDisk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

bool HostFileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name beside the target that no file has: where ReplaceFileW keeps the old file.
std::wstring UnusedBackupName(const std::wstring& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = temporary + L"-" + std::to_wstring(attempt) + L".old";
    if (!HostFileExists(name)) return name;
  }
  return temporary + L".old";
}

// Writes all of data; false with the error on any failure.
bool WriteAll(HANDLE handle, const uint8_t* data, size_t count, DWORD& error) {
  size_t done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, kReplaceChunk));
    DWORD written = 0;
    if (!WriteFile(handle, data + done, chunk, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (written == 0) {
      error = ERROR_DISK_FULL;
      return false;
    }
    done += written;
  }
  return true;
}

class Win32Files final : public HostFiles {
 public:
  explicit Win32Files(HostReplaceCalls calls) : replace_calls_(std::move(calls)) {}

  // Unmapped, the letter is the real drive.
  std::optional<std::string> UnmappedDrive(char letter) const override {
    return std::string{letter, ':', '\\'};
  }

  size_t Root(std::string_view rest, std::string& directory) const override {
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
      // A network path: \\server\share is its root, taken as written.
      size_t end = 2;
      for (int part = 0; part < 2 && end <= rest.size(); ++part) {
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        if (part == 0 && end < rest.size()) ++end;
      }
      directory = "\\\\" + std::string(rest.substr(2, end - 2));
      for (char& c : directory) c = c == '/' ? '\\' : c;
      return end;
    }
    if (IsSeparator(rest.front())) directory = "\\";  // the current drive's root
    return 0;
  }

  std::string Join(const std::string& directory, std::string_view name) const override {
    if (directory.empty()) return std::string(name);
    std::string joined = directory;
    if (!IsSeparator(joined.back()) && joined.back() != ':') joined += '\\';
    joined += name;
    return joined;
  }

  bool IsDirectory(const std::string& directory) const override {
    if (directory.empty()) return true;
    DWORD error = 0;
    const DWORD attributes = HostAttributes(directory, error);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // Names are case-insensitive natively: the spelling is the directory's where the file
  // is there, else as written. The name to open is left to the open to refuse.
  int FindName(const std::string& directory, std::string_view name, bool last,
               std::string& spelling) const override {
    spelling = ExistingSpelling(directory, name);
    if (last) return dos::kOk;
    DWORD error = 0;
    if (HostAttributes(Join(directory, spelling), error) != INVALID_FILE_ATTRIBUTES) return dos::kOk;
    return error == ERROR_ACCESS_DENIED ? dos::kAccessDenied : dos::kFileNotFound;
  }

  std::string FromRoot(const std::string& host_path) const override {
    if (host_path.empty()) return host_path;
    const std::wstring wide = Cp437ToWide(host_path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return host_path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return host_path;
    full.resize(length);
    return WideToCp437(full);
  }

  std::string AsWritten(const std::string& host_path) const override { return host_path; }

  std::string DirectoryOf(const std::string& host_path) const override {
    const size_t separator = host_path.find_last_of("\\/");
    if (separator == std::string::npos) return host_path.size() == 2 && host_path[1] == ':' ? host_path : ".";
    if (separator == 0 || (separator == 2 && host_path[1] == ':')) return host_path.substr(0, separator + 1);
    return host_path.substr(0, separator);
  }

  std::string ResolveWords(int error) const override {
    switch (error) {
      case dos::kAccessDenied:
        return SystemErrorText(ERROR_ACCESS_DENIED);
      case dos::kFileNotFound:
        return SystemErrorText(ERROR_FILE_NOT_FOUND);
      default:
        return SystemErrorText(ERROR_PATH_NOT_FOUND);
    }
  }

  HostResult Open(const std::string& host_path, OpenMode mode, HostFile& file) override {
    const DWORD access = mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD disposition = mode == OpenMode::Create ? OPEN_ALWAYS : OPEN_EXISTING;
    // Shared every way: a reader keeps its file while the indexer replaces it.
    const HANDLE opened = CreateFileW(Cp437ToWide(host_path).c_str(), access, kShareAll, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
      const DWORD host_error = GetLastError();
      return FailedOnHost(OpenError(host_error, mode), host_error, host_path);
    }
    // The read-only attribute binds everyone, as on DOS, even where the host would let
    // the user write (wine run as root).
    BY_HANDLE_FILE_INFORMATION information{};
    if (mode != OpenMode::ReadOnly && GetFileInformationByHandle(opened, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      CloseHandle(opened);
      return {dos::kAccessDenied, DosErrorCause::Refused, kReadOnlyReason};
    }
    // Create cuts an existing file only once it has opened for writing.
    if (mode == OpenMode::Create && IsDisk(opened) && !SetEndOfFile(opened)) {
      const DWORD host_error = GetLastError();
      CloseHandle(opened);
      return FailedOnHost(dos::kWriteError, host_error, host_path);
    }
    file = AsHostFile(opened);
    return Worked();
  }

  HostResult OpenToAppend(const std::string& host_path, HostFile& file) override {
    // Opened to append only: every write lands at the end, whole, whoever else appends.
    const HANDLE opened = CreateFileW(Cp437ToWide(host_path).c_str(), FILE_APPEND_DATA, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
      const DWORD host_error = GetLastError();
      return FailedOnHost(OpenError(host_error, OpenMode::Create), host_error, host_path);
    }
    file = AsHostFile(opened);
    return Worked();
  }

  HostResult CreateUnique(const std::string& directory, HostFile& file,
                          std::string& host_path) override {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100; ++attempt) {
      uint64_t seed = GetTickCount64() * 2654435761u ^ (uint64_t{GetCurrentProcessId()} << 20) ^
                      (uint64_t{++serial_} * 40503u);
      std::string name = ".vanto-";
      for (int i = 0; i < 6; ++i, seed /= 36) name += kLetters[seed % 36];
      host_path = directory + (IsSeparator(directory.back()) ? "" : "\\") + name;
      const HANDLE made = CreateFileW(Cp437ToWide(host_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (made != INVALID_HANDLE_VALUE) {
        file = AsHostFile(made);
        return Worked();
      }
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return {OpenError(error, OpenMode::Create), DosErrorCause::Other, SystemErrorText(error)};
  }

  HostResult CreateReplacement(const std::string&, const std::string& directory, HostFile& file,
                               std::string& host_path) override {
    return CreateUnique(directory, file, host_path);
  }

  int Read(HostFile file, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    while (got < count) {
      DWORD n = 0;
      if (!ReadFile(AsHandle(file), buffer + got, count - got, &n, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) break;
        return dos::kReadError;
      }
      if (n == 0) break;
      got += n;
    }
    return dos::kOk;
  }

  HostResult Write(HostFile file, const uint8_t* data, size_t count) override {
    DWORD error = 0;
    return WriteAll(AsHandle(file), data, count, error) ? Worked() : FailedWith(error);
  }

  HostResult WriteOnce(HostFile file, const uint8_t* data, size_t count, size_t& written) override {
    DWORD took = 0;
    if (!WriteFile(AsHandle(file), data, static_cast<DWORD>(count), &took, nullptr)) {
      return FailedWith(GetLastError());
    }
    written = took;
    return Worked();
  }

  // A file opened to append only cannot be cut.
  void CutBack(HostFile, size_t) override {}

  bool Seek(HostFile file, uint32_t offset) override {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(AsHandle(file), position, nullptr, FILE_BEGIN) != 0;
  }

  int SetEnd(HostFile file) override {
    // A pipe has no end to set.
    if (!IsDisk(AsHandle(file))) return dos::kOk;
    if (!SetEndOfFile(AsHandle(file))) {
      return GetLastError() == ERROR_ACCESS_DENIED ? dos::kAccessDenied : dos::kWriteError;
    }
    return dos::kOk;
  }

  std::optional<bool> IsDiskFile(HostFile file) override { return IsDisk(AsHandle(file)); }

  bool Size(HostFile file, uint64_t& size) override {
    size = 0;
    if (!IsDisk(AsHandle(file))) return true;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(AsHandle(file), &length)) return false;
    if (length.QuadPart > 0) size = static_cast<uint64_t>(length.QuadPart);
    return true;
  }

  HostResult Sync(HostFile file) override {
    return FlushFileBuffers(AsHandle(file)) ? Worked() : FailedWith(GetLastError());
  }

  HostResult Close(HostFile file) override {
    return CloseHandle(AsHandle(file)) ? Worked() : FailedWith(GetLastError());
  }

  HostResult CheckReplaceable(std::string& target, bool& existed) override {
    DWORD lookup_error = 0;
    const DWORD attributes = HostAttributes(target, lookup_error);
    existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (!existed) {
      if (lookup_error == ERROR_FILE_NOT_FOUND) return Worked();
      return FailedOnHost(OpenError(lookup_error, OpenMode::Create), lookup_error, target);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {dos::kAccessDenied, DosErrorCause::Other, "not a regular file"};
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return {dos::kAccessDenied, DosErrorCause::Refused, kReadOnlyReason};
    }
    return Worked();
  }

  // A new file takes the directory's permissions; there is no mode to hand on.
  HostResult TakeOverMode(HostFile, const std::string&, bool) override { return Worked(); }

  // Where neither file could be put back under the target's name, the new content is
  // kept under the temporary's name rather than lost: from is cleared.
  HostResult Rename(std::string& from, const std::string& to, bool to_existed) override {
    const std::wstring temporary = Cp437ToWide(from);
    const std::wstring target = Cp437ToWide(to);
    const DWORD move_error = MoveIntoPlace(temporary, target, to_existed);
    if (move_error == 0) return Worked();
    if (to_existed && !HostFileExists(target)) from.clear();
    const int error = OpenError(move_error, OpenMode::Create) == dos::kAccessDenied ? dos::kAccessDenied
                                                                                   : dos::kWriteError;
    return {error, DosErrorCause::Other, SystemErrorText(move_error)};
  }

  // The move was written through.
  HostResult SyncDirectory(const std::string&) override { return Worked(); }

  HostResult Remove(const std::string& host_path) override {
    DWORD ignored = 0;
    const DWORD attributes = HostAttributes(host_path, ignored);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {dos::kAccessDenied, DosErrorCause::Other, "a directory"};
    }
    if (DeleteFileW(Cp437ToWide(host_path).c_str())) return Worked();
    const DWORD host_error = GetLastError();
    return FailedOnHost(host_error == ERROR_FILE_NOT_FOUND ? dos::kFileNotFound : dos::kAccessDenied,
                        host_error, host_path);
  }

  HostResult FreeSpace(const std::string& directory, uint64_t& free_bytes) override {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(Cp437ToWide(directory).c_str(), &available, nullptr, nullptr)) {
      const DWORD host_error = GetLastError();
      return {OpenError(host_error, OpenMode::ReadOnly) == dos::kAccessDenied ? dos::kAccessDenied
                                                                              : dos::kPathNotFound,
              RefusalCause(host_error), SystemErrorText(host_error)};
    }
    free_bytes = available.QuadPart;
    return Worked();
  }

 private:
  // The name as the directory spells it, where the file is there; else as written.
  std::string ExistingSpelling(const std::string& directory, std::string_view name) const {
    if (name.find_first_of("*?") != std::string_view::npos) return std::string(name);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Cp437ToWide(Join(directory, name)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::string(name);
    FindClose(search);
    std::string spelling = WideToCp437(found.cFileName);
    return spelling.size() == name.size() ? spelling : std::string(name);
  }

  // The temporary file moved over the target; 0 or the Windows error of the last try.
  DWORD MoveIntoPlace(const std::wstring& temporary, const std::wstring& target, bool existed) {
    const DWORD move_error = replace_calls_.move(temporary, target);
    if (move_error == 0 || !existed) return move_error;
    // A reader that has the old file open makes the move fail; ReplaceFileW still works.
    // It is given a backup name: without one, a replace that cannot rename the temporary
    // (ERROR_UNABLE_TO_MOVE_REPLACEMENT) has already deleted the old file.
    const std::wstring backup = UnusedBackupName(temporary);
    const DWORD replace_error = replace_calls_.replace(target, temporary, backup);
    if (replace_error == 0) {
      DeleteFileW(backup.c_str());
      return 0;
    }
    // However far the replace got, the target ends up holding the old file or the new one:
    // the old one is taken back from the backup, else the new one is moved in once more.
    if (!HostFileExists(target)) {
      if (HostFileExists(backup)) {
        replace_calls_.move(backup, target);
      } else if (HostFileExists(temporary) && replace_calls_.move(temporary, target) == 0) {
        return 0;
      }
    }
    if (HostFileExists(target)) DeleteFileW(backup.c_str());
    return replace_error;
  }

  HostReplaceCalls replace_calls_;
  uint32_t serial_ = 0;  // tells apart the names tried within one tick
};

}  // namespace

HostReplaceCalls WindowsReplaceCalls() {
  return {
      [](const std::wstring& from, const std::wstring& to) -> unsigned long {
        return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : GetLastError();
      },
      [](const std::wstring& replaced, const std::wstring& replacement,
         const std::wstring& backup) -> unsigned long {
        return ReplaceFileW(replaced.c_str(), replacement.c_str(), backup.c_str(),
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   ? 0
                   : GetLastError();
      },
  };
}

std::unique_ptr<HostFiles> MakeWin32Files(HostReplaceCalls calls) {
  return std::make_unique<Win32Files>(std::move(calls));
}

std::unique_ptr<HostFiles> MakeHostFiles() { return MakeWin32Files(WindowsReplaceCalls()); }

}  // namespace vanto
