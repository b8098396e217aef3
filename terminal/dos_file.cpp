/*
 * DOS file access for callers that cannot go on without the file: each step either succeeds or
 * ends the program through FatalFileError, so no error codes come back. The error's wording comes
 * from the FileErrorStyle passed along, and the path is passed only to be named in the message.
 * LimitedFileRead reads an open file in pieces up to a limit; the two functions at the end handle
 * directory strings alone.
 */
#include "terminal/dos_file.h"

#include <algorithm>

#include "platform/program_exit.h"
#include "terminal/terminal.h"

namespace vanto {

// Never returns: the DOS error code goes into the message and also becomes the exit status carried
// by ProgramExit. The screen gets the one-line message; the host path and the detail, where there
// are any, go to standard error.
void FatalFileError(Platform& platform, const FileErrorStyle& style, int error,
                    const std::string& path, std::string_view detail) {
  std::string line(style.prefix);
  line += style.wording;
  line += ' ';
  line += std::to_string(error);
  line += ' ';
  line += style.on;
  line += ' ';
  line += path;
  platform.VideoMessage(line);
  const std::string host_path = HostPathLine(platform, style.program, path);
  if (!host_path.empty()) platform.DosWriteStandardError(host_path);
  if (!detail.empty()) platform.DosWriteStandardError(detail);
  throw ProgramExit{error};
}

std::optional<std::string> HostPathSayingMore(Platform& platform, const std::string& path) {
  std::string host = platform.DosTrueName(path);
  if (host == path) return std::nullopt;  // it leads nowhere, or is the host's path already
  // A host path that differs only in its separators tells the reader nothing new: MENUS\A.MNU
  // against MENUS/A.MNU gives nullopt.
  std::string written = path;
  std::replace(written.begin(), written.end(), '\\', '/');
  if (host == written) return std::nullopt;
  return host;
}

std::string HostPathLine(Platform& platform, std::string_view program, const std::string& path) {
  const std::optional<std::string> host = HostPathSayingMore(platform, path);
  if (!host) return {};
  return std::string(program) + ": " + path + " is " + *host + " here";
}

DosHandle OpenOrDie(Platform& platform, const FileErrorStyle& style, const std::string& path,
                    OpenMode mode) {
  DosHandle handle = -1;
  int error = platform.DosOpen(path, mode, handle);
  if (error != dos::kOk) FatalFileError(platform, style, error, path);
  return handle;
}

uint32_t SizeOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
                   const std::string& path) {
  uint32_t size = 0;
  int error = platform.DosFileSize(handle, size);
  if (error != dos::kOk) FatalFileError(platform, style, error, path);
  return size;
}

void ReadExactOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
                    uint8_t* buffer, uint32_t count, const std::string& path) {
  uint32_t got = 0;
  int error = platform.DosRead(handle, buffer, count, got);
  // A short read is not an error to DOS, so it is turned into one here: 100 bytes wanted and 60
  // got ends the program with kReadError.
  if (error == dos::kOk && got != count) error = dos::kReadError;
  if (error != dos::kOk) FatalFileError(platform, style, error, path);
}

void SeekOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
               uint32_t offset, const std::string& path) {
  int error = platform.DosSeek(handle, offset);
  if (error != dos::kOk) FatalFileError(platform, style, error, path);
}

void CloseOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
                const std::string& path) {
  int error = platform.DosClose(handle);
  if (error != dos::kOk) FatalFileError(platform, style, error, path);
}

uint32_t LimitedFileRead::Read(uint8_t* buffer, uint32_t count) {
  // taken never passes limit, so the subtraction cannot wrap: with limit 100 and taken 90, a
  // request for 20 reads 10. A result of 0 means either the limit or the end of the file;
  // GoesOnPastLimit tells them apart.
  const uint32_t wanted = std::min(count, limit - taken);
  if (wanted == 0) return 0;
  uint32_t got = 0;
  const int error = platform.DosRead(handle, buffer, wanted, got);
  if (error != dos::kOk) {
    // Closed before the fatal error, which throws; the result of the close is ignored so that the
    // read error is the one reported.
    platform.DosClose(handle);
    FatalFileError(platform, style, error, path);
  }
  taken += got;
  return got;
}

// Means something only once Read has used up the limit; before that it answers false without
// touching the file. The probe really reads a byte and moves the file position on, but leaves
// taken as it was.
bool LimitedFileRead::GoesOnPastLimit() {
  if (taken < limit) return false;
  uint8_t probe = 0;
  uint32_t got = 0;
  const int error = platform.DosRead(handle, &probe, 1, got);
  if (error != dos::kOk) {
    platform.DosClose(handle);
    FatalFileError(platform, style, error, path);
  }
  return got > 0;
}

// A file shorter than max_bytes is no error here, unlike in ReadExactOrDie: the vector shrinks to
// what was read, down to empty.
std::vector<uint8_t> ReadFilePrefix(Platform& platform, const FileErrorStyle& style,
                                    const std::string& path, uint32_t max_bytes,
                                    OpenMode mode) {
  DosHandle handle = OpenOrDie(platform, style, path, mode);
  std::vector<uint8_t> bytes(max_bytes);
  uint32_t got = 0;
  int error = platform.DosRead(handle, bytes.data(), max_bytes, got);
  if (error != dos::kOk) {
    platform.DosClose(handle);
    FatalFileError(platform, style, error, path);
  }
  bytes.resize(got);
  CloseOrDie(platform, style, handle, path);
  return bytes;
}

std::string DirectoryPart(std::string_view program_path) {
  size_t end = program_path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string() : std::string(program_path.substr(0, end + 1));
}

// An empty directory becomes "\", the root of the current drive, and not the current directory.
std::string WithSeparator(std::string directory) {
  // On the host a "/" ends a directory as well as DOS's "\".
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/'))
    directory.push_back('\\');
  return directory;
}

}  // namespace vanto
