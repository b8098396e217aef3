/*
 * Carries out DOS file calls on top of a HostFiles object. Calls that take a path resolve it
 * first, branch off for the devices NUL and CON, and only then reach the host; they end in
 * Succeeded or Failed, which set last_error_. Calls that take a handle look it up in files_ and
 * return their code without touching last_error_. ReplaceFile and AppendRecord open and close
 * their own host file and never enter it in files_.
 */
#include "platform/dos_file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

namespace vanto {

int ErrnoOpenError(int host_error, OpenMode mode) {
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
#ifdef EDQUOT
    case EDQUOT:
#endif
      return dos::kWriteError;
    // EIO does not tell the direction, so the open mode decides; any mode but ReadOnly counts as a
    // write error.
    case EIO:
      return mode == OpenMode::ReadOnly ? dos::kReadError : dos::kWriteError;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
      return dos::kAccessDenied;
  }
}

// Unlike an open, a rename never answers file or path not found: whatever is not a refusal becomes
// a write error.
int ErrnoRenameError(int host_error) {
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

std::string ErrnoWords(int host_error) { return std::generic_category().message(host_error); }

DosFileSystem::DosFileSystem(std::unique_ptr<HostFiles> host, EnvironmentLookup environment,
                             std::function<void(std::string_view)> con_write)
    : host_(std::move(host)), environment_(std::move(environment)), con_write_(std::move(con_write)) {}

// Closes what callers left open. Device entries hold kNoHostFile and have nothing to close.
DosFileSystem::~DosFileSystem() {
  for (const auto& [handle, open] : files_) {
    if (open.file != kNoHostFile) host_->Close(open.file);
  }
}

// The pointer leads into files_ and is good only until that entry is erased.
DosFileSystem::OpenFile* DosFileSystem::Find(DosHandle handle) {
  const auto found = files_.find(handle);
  return found == files_.end() ? nullptr : &found->second;
}

DosHandle DosFileSystem::Keep(const OpenFile& file) {
  const DosHandle handle = NextFreeHandle(files_, next_handle_);
  files_[handle] = file;
  return handle;
}

void DosFileSystem::WriteCon(const uint8_t* data, size_t count) {
  if (con_write_) con_write_(std::string_view(reinterpret_cast<const char*>(data), count));
}

// Clears the details of an earlier failure, so they cannot be taken for those of this call.
int DosFileSystem::Succeeded() {
  last_error_ = DosExtendedError{};
  return dos::kOk;
}

// Starts from an empty record, so no field of an earlier error, such as the drive, survives. The
// path is stored rooted and as the host writes it. Returning the error lets callers pass it
// straight on.
int DosFileSystem::Failed(int error, DosErrorCause cause, const std::string& host_path,
                          std::string reason) {
  last_error_ = DosExtendedError{};
  last_error_.error = error;
  last_error_.cause = cause;
  last_error_.host_path = host_->AsWritten(host_->FromRoot(host_path));
  last_error_.reason = std::move(reason);
  return error;
}

int DosFileSystem::Failed(const HostResult& result, const std::string& host_path) {
  return Failed(result.error, result.cause, host_path, result.reason);
}

// Records why a path did not resolve, the most specific cause first: an unmapped drive, then a
// directory that could not be searched, then a missing file or path.
int DosFileSystem::FailedToResolve(const ResolvedPath& where) {
  if (where.unmapped_drive != 0) {
    Failed(where.error, DosErrorCause::DriveNotMapped, "", where.drive_problem);
    // Set after Failed, which would otherwise wipe it with the rest of last_error_.
    last_error_.drive = where.unmapped_drive;
    return where.error;
  }
  if (!where.unsearchable_directory.empty()) {
    return Failed(where.error, DosErrorCause::DirectoryRefused, where.unsearchable_directory,
                  host_->ResolveWords(dos::kAccessDenied));
  }
  const bool missing = where.error == dos::kFileNotFound || where.error == dos::kPathNotFound;
  return Failed(where.error, missing ? DosErrorCause::NotFound : DosErrorCause::Other,
                where.host_path, missing ? host_->ResolveWords(where.error) : "");
}

// The handle is assigned only on success. A device gets an entry without a host file, and later
// calls recognise it by its device field.
int DosFileSystem::Open(const std::string& path, OpenMode mode, DosHandle& handle) {
  const ResolvedPath where = Resolve(path);
  if (where.error != dos::kOk) return FailedToResolve(where);
  OpenFile file;
  file.device = where.device;
  file.writable = mode != OpenMode::ReadOnly;
  if (file.device == DosDevice::None) {
    const HostResult opened = host_->Open(where.host_path, mode, file.file);
    if (opened.Failed()) return Failed(opened, where.host_path);
  }
  handle = Keep(file);
  return Succeeded();
}

int DosFileSystem::Read(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  const OpenFile* file = Find(handle);
  if (file == nullptr) return dos::kInvalidHandle;
  if (file->device != DosDevice::None) return dos::kOk;  // NUL and CON read empty
  return host_->Read(file->file, buffer, count, got);
}

int DosFileSystem::Write(DosHandle handle, const uint8_t* data, uint32_t count) {
  const OpenFile* file = Find(handle);
  if (file == nullptr) return dos::kInvalidHandle;
  if (!file->writable) return dos::kAccessDenied;
  // A zero count never reaches the host's write: after a seek to 100, it makes the file end at
  // 100.
  if (count == 0) {
    // DOS sets the file's end at the position; a device has none to set.
    return file->device != DosDevice::None ? dos::kOk : host_->SetEnd(file->file);
  }
  switch (file->device) {
    case DosDevice::Nul:
      return dos::kOk;
    case DosDevice::Con:
      WriteCon(data, count);
      return dos::kOk;
    case DosDevice::None:
      break;
  }
  // Every host write failure becomes kWriteError here; the host's own reason is not kept.
  return host_->Write(file->file, data, count).Failed() ? dos::kWriteError : dos::kOk;
}

int DosFileSystem::Seek(DosHandle handle, uint32_t offset) {
  const OpenFile* file = Find(handle);
  if (file == nullptr) return dos::kInvalidHandle;
  if (file->device != DosDevice::None) return dos::kOk;
  return host_->Seek(file->file, offset) ? dos::kOk : dos::kReadError;
}

int DosFileSystem::FileSize(DosHandle handle, uint32_t& size) {
  size = 0;
  const OpenFile* file = Find(handle);
  if (file == nullptr) return dos::kInvalidHandle;
  if (file->device != DosDevice::None) return dos::kOk;
  uint64_t host_size = 0;
  if (!host_->Size(file->file, host_size)) return dos::kReadError;
  // DOS sizes have 32 bits. A host file of 5 GiB reports FFFFFFFFh instead of wrapping round to 1
  // GiB.
  size = static_cast<uint32_t>(std::min<uint64_t>(host_size, UINT32_MAX));
  return dos::kOk;
}

int DosFileSystem::DeviceInfo(DosHandle handle, uint16_t& info) {
  info = 0;
  const OpenFile* file = Find(handle);
  if (file == nullptr) return dos::kInvalidHandle;
  if (const std::optional<uint16_t> device = DeviceInfoOf(file->device)) {
    info = *device;
    return dos::kOk;
  }
  // An empty answer means the host could not tell, which counts as a bad handle. A host file that
  // is not on disk, such as a pipe, is reported as a device; a disk file leaves info at 0.
  const std::optional<bool> disk = host_->IsDiskFile(file->file);
  if (!disk) return dos::kInvalidHandle;
  if (!*disk) info = dos::kDeviceInfoIsDevice;
  return dos::kOk;
}

int DosFileSystem::Close(DosHandle handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) return dos::kInvalidHandle;
  const HostFile file = found->second.file;
  // The entry goes before the host closes, so the handle is free even if that close fails, and a
  // second Close answers kInvalidHandle.
  files_.erase(found);
  if (file != kNoHostFile && host_->Close(file).Failed()) return dos::kWriteError;
  return dos::kOk;
}

int DosFileSystem::DiskFreeSpace(const std::string& directory, uint64_t& free_bytes) {
  free_bytes = 0;
  const ResolvedPath where = Resolve(AsDosDirectory(directory));
  if (where.error != dos::kOk) return FailedToResolve(where);
  // An empty host path stands for the current directory, which the host is asked about as ".".
  const HostResult asked = host_->FreeSpace(where.host_path.empty() ? "." : where.host_path, free_bytes);
  if (asked.Failed()) return Failed(asked, where.host_path);
  return Succeeded();
}

// Writes the content to a temporary file made for the target's directory, syncs and closes it, and
// renames it over the target. Until the rename the target is not written, so failures up to there
// only have the temporary to clear away. Empty content skips the write loop but still replaces the
// file.
int DosFileSystem::ReplaceFile(const std::string& path, std::span<const uint8_t> content) {
  const ResolvedPath where = Resolve(path);
  if (where.error != dos::kOk) return FailedToResolve(where);
  if (where.device == DosDevice::Nul) return Succeeded();
  if (where.device == DosDevice::Con) {
    WriteCon(content.data(), content.size());
    return Succeeded();
  }

  std::string target = where.host_path;
  bool existed = false;
  if (const HostResult checked = host_->CheckReplaceable(target, existed); checked.Failed()) {
    return Failed(checked, target);
  }

  const std::string directory = host_->DirectoryOf(target);
  // Each failure up to the rename leaves the old file as it was, and says so.
  auto not_done = [this, &directory](int error, DosErrorCause cause, std::string reason) {
    return Failed(error, cause, directory, std::move(reason));
  };
  // A nonzero Fault is read as an errno and ends the step before the host is asked, through the
  // same exit as a real failure.
  if (const int injected = Fault(ReplaceStep::CreateTemporary); injected != 0) {
    return not_done(ErrnoOpenError(injected, OpenMode::Create), DosErrorCause::TemporaryNotMade,
                    ErrnoWords(injected));
  }
  HostFile file = kNoHostFile;
  std::string temporary;
  if (const HostResult made = host_->CreateReplacement(target, directory, file, temporary); made.Failed()) {
    return not_done(made.error, DosErrorCause::TemporaryNotMade, made.reason);
  }
  // Captures by reference, so it sees the current file and temporary: it closes the file only
  // while it is open, and does so before removing it.
  auto fail = [this, &file, &temporary, &not_done](int error, DosErrorCause cause, std::string reason) {
    if (file != kNoHostFile) host_->Close(file);
    if (!temporary.empty()) host_->Remove(temporary);
    return not_done(error, cause, std::move(reason));
  };
  // Done before any content is written, so a refused mode costs no writing.
  if (const HostResult kept = host_->TakeOverMode(file, target, existed); kept.Failed()) {
    return fail(dos::kAccessDenied, DosErrorCause::TemporaryNotMade, kept.reason);
  }

  size_t done = 0;
  while (done < content.size()) {
    // The last chunk is whatever remains. Fault is asked once per chunk, so an injected error can
    // also strike midway.
    const size_t chunk = std::min<size_t>(content.size() - done, kReplaceChunk);
    if (const int injected = Fault(ReplaceStep::Write); injected != 0) {
      return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, ErrnoWords(injected));
    }
    if (const HostResult wrote = host_->Write(file, content.data() + done, chunk); wrote.Failed()) {
      return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, wrote.reason);
    }
    done += chunk;
  }
  if (const int injected = Fault(ReplaceStep::SyncFile); injected != 0) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, ErrnoWords(injected));
  }
  // The data must be on disk before the rename; otherwise a crash could leave the new name on
  // incomplete content.
  if (const HostResult synced = host_->Sync(file); synced.Failed()) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, synced.reason);
  }
  const int close_fault = Fault(ReplaceStep::CloseFile);
  // The real close happens even when a fault is injected, so the host file does not leak.
  const HostResult closed = host_->Close(file);
  // Cleared whether or not the close succeeded, so that fail does not close it a second time.
  file = kNoHostFile;
  if (close_fault != 0) {
    return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, ErrnoWords(close_fault));
  }
  if (closed.Failed()) return fail(dos::kWriteError, DosErrorCause::TemporaryNotWritten, closed.reason);

  if (const int injected = Fault(ReplaceStep::Rename); injected != 0) {
    return fail(ErrnoRenameError(injected), DosErrorCause::TemporaryNotRenamed, ErrnoWords(injected));
  }
  if (const HostResult moved = host_->Rename(temporary, target, existed); moved.Failed()) {
    return fail(moved.error, DosErrorCause::TemporaryNotRenamed, moved.reason);
  }

  // The rename itself must reach the disk before the old content is taken as gone.
  if (const int injected = Fault(ReplaceStep::SyncDirectory); injected != 0) {
    // From here on the target already holds the new content and the temporary's name is gone.
    // These failures therefore bypass fail and carry the cause Other, not one of the causes that
    // say the old file stayed.
    return Failed(dos::kWriteError, DosErrorCause::Other, directory, ErrnoWords(injected));
  }
  if (const HostResult synced = host_->SyncDirectory(directory); synced.Failed()) {
    return Failed(dos::kWriteError, DosErrorCause::Other, directory, synced.reason);
  }
  return Succeeded();
}

int DosFileSystem::CreateTemporaryFile(const std::string& directory, DosHandle& handle,
                                       std::string& name) {
  const std::string dos_directory = AsDosDirectory(directory);
  const ResolvedPath where = Resolve(dos_directory);
  if (where.error != dos::kOk) return FailedToResolve(where);
  OpenFile file;
  std::string temporary;
  if (const HostResult made = host_->CreateUnique(where.host_path, file.file, temporary); made.Failed()) {
    return Failed(made.error, DosErrorCause::TemporaryNotMade, where.host_path, made.reason);
  }
  file.writable = true;
  name = dos_directory + temporary.substr(temporary.find_last_of("\\/") + 1);
  handle = Keep(file);
  return Succeeded();
}

int DosFileSystem::DeleteFile(const std::string& path) {
  const ResolvedPath where = Resolve(path);
  if (where.error != dos::kOk) return FailedToResolve(where);
  // Both devices are refused, NUL included, although a replace or an append to NUL succeeds.
  if (where.device != DosDevice::None) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "a device");
  }
  if (const HostResult removed = host_->Remove(where.host_path); removed.Failed()) {
    return Failed(removed, where.host_path);
  }
  return Succeeded();
}

// Appends the record with at most two writes, then judges the result by the bytes taken. The file
// is closed on every path, and the outcome is recorded only after that.
int DosFileSystem::AppendRecord(const std::string& path, std::string_view record) {
  const ResolvedPath where = Resolve(path);
  if (where.error != dos::kOk) return FailedToResolve(where);
  if (where.device == DosDevice::Nul) return Succeeded();
  if (where.device == DosDevice::Con) {
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "a device");
  }
  HostFile file = kNoHostFile;
  if (const HostResult opened = host_->OpenToAppend(where.host_path, file); opened.Failed()) {
    return Failed(opened, where.host_path);
  }
  // The answer is optional: an empty one differs from true as well, so a file of unknown kind is
  // also refused. Cutting back a partial record needs a regular file.
  if (host_->IsDiskFile(file) != true) {
    host_->Close(file);
    return Failed(dos::kAccessDenied, DosErrorCause::Other, where.host_path, "not a regular file");
  }
  // The test's full disk: the first write takes half, the next fails with its error.
  const int disk_full = Fault(ReplaceStep::AppendWrite);
  bool disk_filled = false;
  // Each call makes one write from the given offset and reports the bytes taken. With a fault set,
  // a record of 10 bytes gets 5 written, and the second call returns the error.
  auto append = [&](size_t from, size_t& took) -> HostResult {
    took = 0;
    if (disk_full != 0 && disk_filled) {
      return {dos::kWriteError, DosErrorCause::Other, ErrnoWords(disk_full)};
    }
    disk_filled = true;
    const size_t count = record.size() - from;
    return host_->WriteOnce(file, reinterpret_cast<const uint8_t*>(record.data()) + from,
                            disk_full != 0 ? count / 2 : count, took);
  };
  size_t written = 0;
  HostResult wrote = append(0, written);
  if (!wrote.Failed() && written > 0 && written < record.size()) {
    // A short write says no why: the rest, asked for once, tells (a full disk), or goes.
    size_t more = 0;
    // If 60 of 100 bytes went out, this asks for the other 40. The sum in written then decides
    // whether the record is whole.
    wrote = append(written, more);
    written += more;
  }
  // No progress at all counts as a full disk.
  if (!wrote.Failed() && written < record.size()) {
    wrote = {dos::kWriteError, DosErrorCause::Other, ErrnoWords(ENOSPC)};
  }
  // A record is whole or not there: a part written is cut off again.
  if (written > 0 && written < record.size()) host_->CutBack(file, written);
  const bool closed = !host_->Close(file).Failed();
  // A failed close counts as a failed append even when all bytes were taken. The write's own
  // reason has precedence over the general words.
  if (wrote.Failed() || !closed) {
    return Failed(dos::kWriteError, DosErrorCause::Other, where.host_path,
                  wrote.Failed() ? wrote.reason : "written short");
  }
  return Succeeded();
}

std::string DosFileSystem::CurrentDirectory() const { return host_->FromRoot("."); }

// Does not look at the resolve error: a path that failed to resolve but has a host path still
// gives that one, and without a host path the DOS path comes back unchanged. last_error_ stays as
// it was.
std::string DosFileSystem::TrueName(const std::string& path) const {
  const ResolvedPath resolved = Resolve(path);
  return resolved.host_path.empty() ? path : host_->AsWritten(resolved.host_path);
}

}  // namespace vanto
