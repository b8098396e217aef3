/*
 * Carries out DOS-style file calls on Windows, answering with DOS error codes. Paths go through
 * ResolveDosPath to a host file or a device; Open and CreateTemporaryFile enter the result in
 * files_, where Read, Write, Seek, FileSize, DeviceInfo and Close look it up by handle. The calls
 * that take a path also record their outcome in last_error_, with cause, host path and reason,
 * while the calls on a handle return just the code. ReplaceFile writes a temporary file beside the
 * target and moves it into place once it is complete.
 */
#include "platform/win32/dos_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/win32/dos_path.h"
#include "platform/win32/wide_text.h"

namespace vanto {
namespace {

// Sharing for delete is what lets another program rename or delete a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr const char* kReadOnlyReason = "the read-only attribute is set";

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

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
      // The host's error does not say which way the data was going, so the open mode decides: a
      // CRC error is a read error for ReadOnly and a write error for the other modes.
      return mode == OpenMode::ReadOnly ? dos::kReadError : dos::kWriteError;
    default:  // access denied, a sharing violation, a directory, write protect, ...
      return dos::kAccessDenied;
  }
}

// Sorts the host's error by cause, apart from the DOS code: a sharing violation and an unlisted
// error both open as kAccessDenied, but the first is Refused here and the second Other.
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

// An errno value a test injects into a replace, as the POSIX side reads it.
int InjectedOpenError(int host_error) {
  switch (host_error) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case ENOSPC:
    case EIO:
      return dos::kWriteError;
    default:
      return dos::kAccessDenied;
  }
}

// Refusals become kAccessDenied; whatever else stops a rename, ENOENT included, counts as a write
// error.
int InjectedRenameError(int host_error) {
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

std::string ErrnoText(int host_error) { return std::strerror(host_error); }

// A host path from the root, for messages that are read far from the current directory.
std::string FromRoot(const std::string& host_path) {
  if (host_path.empty()) return host_path;
  const std::wstring wide = Cp437ToWide(host_path);
  // Asked with no buffer, the call gives the size including the final null; with a buffer that
  // fits, it gives the length without it. A length of needed or more therefore means the path grew
  // between the two calls, and the path is returned as it came.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return host_path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return host_path;
  full.resize(length);
  return WideToCp437(full);
}

// The part before the last separator: "DATA\A.DAT" gives "DATA", and a bare "A.DAT" gives ".". A
// root keeps its separator, so "C:\A.DAT" gives "C:\", since "C:" alone would mean the current
// directory of that drive.
std::string DirectoryOf(const std::string& host_path) {
  const size_t separator = host_path.find_last_of("\\/");
  if (separator == std::string::npos) return host_path.size() == 2 && host_path[1] == ':' ? host_path : ".";
  if (separator == 0 || (separator == 2 && host_path[1] == ':')) return host_path.substr(0, separator + 1);
  return host_path.substr(0, separator);
}

// False for pipes and character devices, which have no size to ask for and no end to set.
bool IsDisk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// Writes all of data; false with the error on any failure.
bool WriteAll(HANDLE handle, const uint8_t* data, size_t count, DWORD& error) {
  size_t done = 0;
  while (done < count) {
    // WriteFile takes a 32-bit count, so a size_t is cut into chunks before the cast.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, kReplaceChunk));
    DWORD written = 0;
    if (!WriteFile(handle, data + done, chunk, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    // A write that succeeds with nothing written would keep this loop going for ever, so it is
    // taken as a full disk.
    if (written == 0) {
      error = ERROR_DISK_FULL;
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

DosFileSystem::DosFileSystem(EnvironmentLookup environment,
                             std::function<void(std::string_view)> con_write)
    : environment_(std::move(environment)), con_write_(std::move(con_write)) {}

DosFileSystem::~DosFileSystem() {
  for (const auto& [handle, file] : files_) {
    // Closes what the program left open. Devices are in the table too, with a null handle.
    if (file.handle != nullptr) CloseHandle(AsHandle(file.handle));
  }
}

DosHandle DosFileSystem::NewHandle() { return NextFreeHandle(files_, next_handle_); }

// Clears the last error, so that after a call by path it speaks of that call and not of an earlier
// failure.
int DosFileSystem::Succeeded() {
  last_error_ = DosExtendedError{};
  return dos::kOk;
}

// Returns the error it was given, so a caller can record and return in one statement. The record
// is reset first, which keeps a drive from an earlier failure out of this one.
int DosFileSystem::Failed(int error, DosErrorCause cause, const std::string& host_path,
                          std::string reason) {
  last_error_ = DosExtendedError{};
  last_error_.error = error;
  last_error_.cause = cause;
  last_error_.host_path = FromRoot(host_path);
  last_error_.reason = std::move(reason);
  return error;
}

// Looks at the file again to word a denied access better: a directory and a read-only file both
// come from Windows as ERROR_ACCESS_DENIED. The host error is a parameter because this lookup may
// itself change what GetLastError gives.
int DosFileSystem::FailedOnHost(int error, unsigned long host_error, const std::string& host_path) {
  unsigned long ignored = 0;
  const unsigned long attributes = HostAttributes(host_path, ignored);
  const bool denied = host_error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES;
  // A directory is no file to open, as the POSIX side words it: no refusal of access.
  if (denied && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failed(error, DosErrorCause::Other, host_path, ErrnoText(EISDIR));
  }
  const bool read_only = denied && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return Failed(error, RefusalCause(host_error), host_path,
                read_only ? kReadOnlyReason : SystemErrorText(host_error));
}

// Picks the most telling cause first: an unmapped drive, then a directory that may not be
// searched, then a missing file or path. No Windows call need have failed by now, so the reason
// text is made from the Windows error that matches.
int DosFileSystem::FailedToResolve(const ResolvedPath& where) {
  if (where.unmapped_drive != 0) {
    Failed(where.error, DosErrorCause::DriveNotMapped, "", where.drive_problem);
    // Set after Failed, which resets the whole record.
    last_error_.drive = where.unmapped_drive;
    return where.error;
  }
  if (!where.unsearchable_directory.empty()) {
    return Failed(where.error, DosErrorCause::DirectoryRefused, where.unsearchable_directory,
                  SystemErrorText(ERROR_ACCESS_DENIED));
  }
  const bool missing = where.error == dos::kFileNotFound || where.error == dos::kPathNotFound;
  return Failed(where.error, missing ? DosErrorCause::NotFound : DosErrorCause::Other,
                where.host_path,
                missing ? SystemErrorText(where.error == dos::kFileNotFound ? ERROR_FILE_NOT_FOUND
                                                                             : ERROR_PATH_NOT_FOUND)
                        : "");
}

// The handle is written only on success. A device gets a table entry without a host file, and the
// later calls tell it by its device field.
int DosFileSystem::Open(const std::string& path, OpenMode mode, DosHandle& handle) {
  const ResolvedPath where = ResolveDosPath(path, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  OpenFile file;
  file.device = where.device;
  file.writable = mode != OpenMode::ReadOnly;
  if (file.device == DosDevice::None) {
    const DWORD access = mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // OPEN_ALWAYS creates a missing file but leaves an existing one uncut, so a file refused below
    // for its read-only attribute still has its content.
    const DWORD disposition = mode == OpenMode::Create ? OPEN_ALWAYS : OPEN_EXISTING;
    // Shared every way: a reader keeps its file while the indexer replaces it.
    const HANDLE opened = CreateFileW(Cp437ToWide(where.host_path).c_str(), access, kShareAll,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
      // Read at once, before another Windows call can replace it.
      const DWORD host_error = GetLastError();
      return FailedOnHost(OpenError(host_error, mode), host_error, where.host_path);
    }
    // The read-only attribute binds everyone, as on DOS, even where the host would let
    // the user write (wine run as root).
    BY_HANDLE_FILE_INFORMATION information{};
    if (mode != OpenMode::ReadOnly && GetFileInformationByHandle(opened, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      CloseHandle(opened);
      return Failed(dos::kAccessDenied, DosErrorCause::Refused, where.host_path, kReadOnlyReason);
    }
    // Create cuts an existing file only once it has opened for writing.
    if (mode == OpenMode::Create && IsDisk(opened) && !SetEndOfFile(opened)) {
      const DWORD host_error = GetLastError();
      CloseHandle(opened);
      return FailedOnHost(dos::kWriteError, host_error, where.host_path);
    }
    file.handle = opened;
  }
  handle = NewHandle();
  files_[handle] = file;
  return Succeeded();
}

// Reads until count is reached or the data ends, since a pipe may hand over less at a time. The
// end is no error: 100 bytes asked with 30 left take one read of 30 and one of 0, and return kOk
// with got at 30. After a read error, got still counts the bytes that came before it.
int DosFileSystem::Read(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  if (found->second.device != DosDevice::None) return dos::kOk;  // NUL and CON read empty
  while (got < count) {
    DWORD n = 0;
    if (!ReadFile(AsHandle(found->second.handle), buffer + got, count - got, &n, nullptr)) {
      // The writing end of a pipe has closed: for a reader that is the end of the data.
      if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) break;
      return dos::kReadError;
    }
    if (n == 0) break;
    got += n;
  }
  return dos::kOk;
}

int DosFileSystem::Write(DosHandle handle, const uint8_t* data, uint32_t count) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  const OpenFile& file = found->second;
  // Comes before the device and the zero count, so even NUL refuses a write when it was opened
  // ReadOnly.
  if (!file.writable) return dos::kAccessDenied;
  // A count of zero cuts or extends the file: after Seek to 100, a 300-byte file becomes 100 bytes
  // long.
  if (count == 0) {
    // DOS sets the file's end at the position; a device or a pipe has none to set.
    if (file.device != DosDevice::None || !IsDisk(AsHandle(file.handle))) return dos::kOk;
    if (!SetEndOfFile(AsHandle(file.handle))) {
      return GetLastError() == ERROR_ACCESS_DENIED ? dos::kAccessDenied : dos::kWriteError;
    }
    return dos::kOk;
  }
  switch (file.device) {
    case DosDevice::Nul:
      return dos::kOk;
    case DosDevice::Con:
      // Without a con_write_ the text is dropped and the write still succeeds.
      if (con_write_) con_write_(std::string_view(reinterpret_cast<const char*>(data), count));
      return dos::kOk;
    case DosDevice::None:
      break;
  }
  DWORD error = 0;
  return WriteAll(AsHandle(file.handle), data, count, error) ? dos::kOk : dos::kWriteError;
}

// Counts from the start of the file. A position past the end is accepted, and the file does not
// grow until something is written or its end is set there.
int DosFileSystem::Seek(DosHandle handle, uint32_t offset) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  if (found->second.device != DosDevice::None) return dos::kOk;
  LARGE_INTEGER position{};
  // Widened from unsigned, so offsets of 2 GiB and more stay positive: 0xFFFFFFFF is 4294967295,
  // not -1.
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(AsHandle(found->second.handle), position, nullptr, FILE_BEGIN)) {
    return dos::kReadError;
  }
  return dos::kOk;
}

int DosFileSystem::FileSize(DosHandle handle, uint32_t& size) {
  size = 0;
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  // Devices and pipes report size 0 without an error.
  if (found->second.device != DosDevice::None || !IsDisk(AsHandle(found->second.handle))) {
    return dos::kOk;
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(AsHandle(found->second.handle), &length)) return dos::kReadError;
  // The size has 32 bits, so a larger file reports the greatest value that fits: 5 GiB comes out
  // as 4294967295.
  if (length.QuadPart > 0) size = static_cast<uint32_t>(std::min<LONGLONG>(length.QuadPart, UINT32_MAX));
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
  // A host file that is no disk file, such as a pipe opened by name, is reported as a device; a
  // disk file keeps 0.
  if (!IsDisk(AsHandle(found->second.handle))) info = dos::kDeviceInfoIsDevice;
  return dos::kOk;
}

int DosFileSystem::Close(DosHandle handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  void* host_handle = found->second.handle;
  // The entry goes before the host handle is closed, so the DOS handle is invalid afterwards even
  // when the close fails. The host handle is copied first because erase ends the entry's life.
  files_.erase(found);
  if (host_handle != nullptr && !CloseHandle(AsHandle(host_handle))) return dos::kWriteError;
  return dos::kOk;
}

namespace {

// A new file of a name no other file has in the directory: ".vanto-" and six letters.
HANDLE CreateUniqueFile(const std::string& directory, uint32_t& serial, std::string& host_path,
                        DWORD& error) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Another name is tried only when the last one was taken; a different error ends the search at
  // once. After 100 taken names the caller gets the last error.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The serial moves on with each attempt, so a retry within the same clock tick gets a new
    // seed; the process id sets apart programs that start together.
    uint64_t seed = GetTickCount64() * 2654435761u ^ (uint64_t{GetCurrentProcessId()} << 20) ^
                    (uint64_t{++serial} * 40503u);
    std::string name = ".vanto-";
    // Takes the seed's base-36 digits, lowest first: a seed of 37 would give "bbaaaa".
    for (int i = 0; i < 6; ++i, seed /= 36) name += kLetters[seed % 36];
    host_path = directory + (directory.back() == '\\' || directory.back() == '/' ? "" : "\\") + name;
    // CREATE_NEW checks for the name and creates the file in one step, so two programs that arrive
    // at the same name cannot both get it.
    const HANDLE handle = CreateFileW(Cp437ToWide(host_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Both calls return 0 or the Windows error, which is the form MoveIntoPlace tests.
DosFileSystem::HostReplaceCalls DosFileSystem::WindowsReplaceCalls() {
  return {
      [](const std::wstring& from, const std::wstring& to) -> unsigned long {
        // Without the replace flag the move would fail whenever the target exists.
        return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : GetLastError();
      },
      [](const std::wstring& replaced, const std::wstring& replacement,
         const std::wstring& backup) -> unsigned long {
        // The flag lets the replace go through even when the old file's attributes or access list
        // cannot be carried over to the new one.
        return ReplaceFileW(replaced.c_str(), replacement.c_str(), backup.c_str(),
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   ? 0
                   : GetLastError();
      },
  };
}

namespace {

// True for a directory as well. A path whose attributes cannot be read counts as absent, whatever
// the reason.
bool HostFileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name beside the target that no file has: where ReplaceFileW keeps the old file.
std::wstring UnusedBackupName(const std::wstring& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Built on the temporary's name, so the backup lies in the same directory: ".vanto-abcdef"
    // gives ".vanto-abcdef-0.old" first.
    const std::wstring name = temporary + L"-" + std::to_wstring(attempt) + L".old";
    if (!HostFileExists(name)) return name;
  }
  return temporary + L".old";
}

}  // namespace

// Tries a plain move, then ReplaceFileW, then a repair of whatever the replace left behind.
// Returns 0 only when the new content stands under the target's name; otherwise the error of the
// last full attempt, with the old file back in place where that was possible.
unsigned long DosFileSystem::MoveIntoPlace(const std::wstring& temporary, const std::wstring& target,
                                           bool existed) {
  const unsigned long move_error = host_replace_.move(temporary, target);
  // With no old file there is nothing for ReplaceFileW to replace, so the move's error is final.
  if (move_error == 0 || !existed) return move_error;
  // A reader that has the old file open makes the move fail; ReplaceFileW still works.
  // It is given a backup name: without one, a replace that cannot rename the temporary
  // (ERROR_UNABLE_TO_MOVE_REPLACEMENT) has already deleted the old file.
  const std::wstring backup = UnusedBackupName(temporary);
  const unsigned long replace_error = host_replace_.replace(target, temporary, backup);
  if (replace_error == 0) {
    DeleteFileW(backup.c_str());
    return 0;
  }
  // However far the replace got, the target ends up holding the old file or the new one:
  // the old one is taken back from the backup, else the new one is moved in once more.
  if (!HostFileExists(target)) {
    if (HostFileExists(backup)) {
      // The result is not needed here: the new content did not get in either way, so replace_error
      // is returned, and the check below sees whether the target is back.
      host_replace_.move(backup, target);
    } else if (HostFileExists(temporary) && host_replace_.move(temporary, target) == 0) {
      return 0;
    }
  }
  // The backup is deleted only while the target's name holds a file; otherwise it may be the last
  // copy of the old content.
  if (HostFileExists(target)) DeleteFileW(backup.c_str());
  return replace_error;
}

// The content goes to a temporary file in the target's directory, is flushed and closed, and only
// then takes the target's name. Before each of these steps Fault may give an errno value, and the
// step then fails as if the host had refused it.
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

  const std::string& target = where.host_path;
  unsigned long lookup_error = 0;
  const unsigned long attributes = HostAttributes(target, lookup_error);
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // Settled before a temporary is made, so a directory or a read-only target is refused with
  // nothing to tidy up.
  if (existed) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Failed(dos::kAccessDenied, DosErrorCause::Other, target, "not a regular file");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Failed(dos::kAccessDenied, DosErrorCause::Refused, target, kReadOnlyReason);
    }
  } else if (lookup_error != ERROR_FILE_NOT_FOUND) {
    // A missing file is the one lookup error to go on from, as the move will create it. A missing
    // directory ends here: ERROR_PATH_NOT_FOUND becomes kPathNotFound.
    return FailedOnHost(OpenError(lookup_error, OpenMode::Create), lookup_error, target);
  }

  // The temporary has to be on the target's volume: the move is not allowed to copy, so it would
  // fail across volumes.
  const std::string directory = DirectoryOf(target);
  // Each failure up to the move leaves the old file as it was, and says so.
  auto not_done = [this, &directory](int error, DosErrorCause cause, std::string reason) {
    // The report names the directory, where the temporary was to be made, and not the target.
    return Failed(error, cause, directory, std::move(reason));
  };
  if (const int injected = Fault(ReplaceStep::CreateTemporary); injected != 0) {
    return not_done(InjectedOpenError(injected), DosErrorCause::TemporaryNotMade, ErrnoText(injected));
  }
  std::string temporary;
  DWORD host_error = 0;
  HANDLE file = CreateUniqueFile(directory, temporary_serial_, temporary, host_error);
  if (file == INVALID_HANDLE_VALUE) {
    return not_done(OpenError(host_error, OpenMode::Create), DosErrorCause::TemporaryNotMade,
                    SystemErrorText(host_error));
  }
  // Holds file and temporary by reference, so it acts on their values at the time of the failure:
  // an invalid handle is not closed again, and an emptied name keeps the temporary from being
  // deleted.
  auto fail = [&file, &temporary, &not_done](int error, DosErrorCause cause, std::string reason) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!temporary.empty()) DeleteFileW(Cp437ToWide(temporary).c_str());
    return not_done(error, cause, std::move(reason));
  };

  size_t done = 0;
  // Fault is asked once per chunk, so a write can fail partway: two and a half chunks of content
  // ask three times. Empty content skips the loop and leaves an empty file.
  while (done < content.size()) {
    const size_t chunk = std::min<size_t>(content.size() - done, kReplaceChunk);
    if (const int injected = Fault(ReplaceStep::Write); injected != 0) {
      return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, ErrnoText(injected));
    }
    if (!WriteAll(file, content.data() + done, chunk, host_error)) {
      return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, SystemErrorText(host_error));
    }
    done += chunk;
  }
  if (const int injected = Fault(ReplaceStep::SyncFile); injected != 0) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, ErrnoText(injected));
  }
  // Has the data on the disk before the move, so that the target's name is not given to a file
  // whose content is still in the cache.
  if (!FlushFileBuffers(file)) {
    // The error is read while the arguments are built, before fail makes calls that could change
    // it.
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, SystemErrorText(GetLastError()));
  }
  // Asked before the close but acted on after it, so the real handle is closed even when a fault
  // is injected.
  const int close_fault = Fault(ReplaceStep::CloseFile);
  const bool closed = CloseHandle(file) != 0;
  const DWORD close_error = closed ? 0 : GetLastError();
  // Given up whether or not the close succeeded, so that fail does not close it a second time.
  file = INVALID_HANDLE_VALUE;
  if (close_fault != 0) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, ErrnoText(close_fault));
  }
  if (!closed) return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, SystemErrorText(close_error));

  if (const int injected = Fault(ReplaceStep::Rename); injected != 0) {
    return fail(InjectedRenameError(injected), DosErrorCause::TemporaryNotRenamed, ErrnoText(injected));
  }
  const DWORD move_error = MoveIntoPlace(Cp437ToWide(temporary), Cp437ToWide(target), existed);
  if (move_error != 0) {
    // Where neither could be put back under the target's name, the new content is kept
    // under the temporary's name rather than lost.
    if (existed && !HostFileExists(Cp437ToWide(target))) temporary.clear();
    // Just two codes leave here: a sharing violation maps to kAccessDenied and stays so, while a
    // path not found becomes kWriteError.
    return fail(OpenError(move_error, OpenMode::Create) == dos::kAccessDenied ? dos::kAccessDenied
                                                                               : dos::kWriteError,
                DosErrorCause::TemporaryNotRenamed, SystemErrorText(move_error));
  }
  // The move was written through; the step is still asked, as on the other host.
  if (const int injected = Fault(ReplaceStep::SyncDirectory); injected != 0) {
    // Uses Failed and not fail, as the temporary now bears the target's name. The new content is
    // in place although an error is returned.
    return Failed(dos::kWriteError, DosErrorCause::Other, directory, ErrnoText(injected));
  }
  return Succeeded();
}

// Leaves the new file open for reading and writing and gives its name as a DOS path, so the caller
// can open, rename or delete it later. Close does not delete it.
int DosFileSystem::CreateTemporaryFile(const std::string& directory, DosHandle& handle,
                                       std::string& name) {
  const std::string dos_directory = AsDosDirectory(directory);
  const ResolvedPath where = ResolveDosPath(dos_directory, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  std::string temporary;
  DWORD host_error = 0;
  OpenFile file;
  const HANDLE created = CreateUniqueFile(where.host_path, temporary_serial_, temporary, host_error);
  if (created == INVALID_HANDLE_VALUE) {
    return Failed(OpenError(host_error, OpenMode::Create), DosErrorCause::TemporaryNotMade,
                  where.host_path, SystemErrorText(host_error));
  }
  file.handle = created;
  file.writable = true;
  // Joins the DOS directory and the last part of the host path with nothing between them, so
  // dos_directory must end in its separator.
  name = dos_directory + temporary.substr(temporary.find_last_of("\\/") + 1);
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
  unsigned long ignored = 0;
  const unsigned long attributes = HostAttributes(where.host_path, ignored);
  // A missing file passes this check, and DeleteFileW below reports it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "a directory");
  }
  if (!DeleteFileW(Cp437ToWide(where.host_path).c_str())) {
    const DWORD host_error = GetLastError();
    // DOS gets only two answers, file not found or access denied; the recorded cause and reason
    // keep the host's finer distinction.
    return FailedOnHost(host_error == ERROR_FILE_NOT_FOUND ? dos::kFileNotFound : dos::kAccessDenied,
                        host_error, where.host_path);
  }
  return Succeeded();
}

// Creates the file when it is missing. NUL swallows the record and succeeds, while CON is refused.
int DosFileSystem::AppendRecord(const std::string& path, std::string_view record) {
  const ResolvedPath where = ResolveDosPath(path, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  if (where.device == DosDevice::Nul) return Succeeded();
  if (where.device == DosDevice::Con) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "a device");
  }
  // Opened to append only: every write lands at the end, whole, whoever else appends.
  const HANDLE file = CreateFileW(Cp437ToWide(where.host_path).c_str(), FILE_APPEND_DATA, kShareAll,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD host_error = GetLastError();
    return FailedOnHost(OpenError(host_error, OpenMode::Create), host_error, where.host_path);
  }
  if (!IsDisk(file)) {
    CloseHandle(file);
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "not a regular file");
  }
  DWORD written = 0;
  // One call for the whole record: written in pieces, as WriteAll does, it could have another
  // program's record land in the middle.
  const bool wrote = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) != 0;
  const DWORD write_error = wrote ? 0 : GetLastError();
  const bool closed = CloseHandle(file) != 0;
  // A short write is a failure too: 50 bytes written of an 80-byte record return kWriteError with
  // "written short". What was written stays in the file.
  if (!wrote || written != record.size() || !closed) {
    return Failed(dos::kWriteError, DosErrorCause::Other, where.host_path,
                  wrote ? "written short" : SystemErrorText(write_error));
  }
  return Succeeded();
}

int DosFileSystem::DiskFreeSpace(const std::string& directory, uint64_t& free_bytes) {
  free_bytes = 0;
  const std::string dos_directory = AsDosDirectory(directory);
  const ResolvedPath where = ResolveDosPath(dos_directory, environment_);
  if (where.error != dos::kOk) return FailedToResolve(where);
  ULARGE_INTEGER available{};
  // An empty name is no directory to Windows; "." is the current one.
  if (!GetDiskFreeSpaceExW(Cp437ToWide(where.host_path.empty() ? "." : where.host_path).c_str(),
                           &available, nullptr, nullptr)) {
    const DWORD host_error = GetLastError();
    return Failed(OpenError(host_error, OpenMode::ReadOnly) == dos::kAccessDenied ? dos::kAccessDenied
                                                                                   : dos::kPathNotFound,
                  RefusalCause(host_error), where.host_path, SystemErrorText(host_error));
  }
  // This is the space open to the calling user, which a disk quota can make smaller than the
  // volume's free space.
  free_bytes = available.QuadPart;
  return Succeeded();
}

std::string DosFileSystem::CurrentDirectory() const { return FromRoot("."); }

// The resolver's error is not reported and last_error_ stays as it was: a path that gives no host
// path comes back unchanged.
std::string DosFileSystem::TrueName(const std::string& path) const {
  const ResolvedPath resolved = ResolveDosPath(path, environment_);
  return resolved.host_path.empty() ? path : resolved.host_path;
}

}  // namespace vanto
