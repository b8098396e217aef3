/*
 * Wraps the platform's DOS calls in two styles: TryReadFilePrefix and FileExists hand failure back
 * to the caller, while the OrDie helpers, ReadFilePrefix and LimitedFileRead pass it to
 * FatalFileError. That function reports the error and throws ProgramExit, so code after a failed
 * call doesn't run. LimitedFileRead keeps a running total across its reads to hold them to one
 * limit. The path helpers at the end work on text alone and don't touch the disk.
 */
#include "files/dos_file.h"

#include <algorithm>
#include <utility>

#include "files/diagnostics.h"
#include "platform/program_exit.h"

namespace vanto {

bool FileExists(Platform& platform, const std::string& name) {
  // DOS would open the standard input for an empty name and succeed.
  if (name.empty()) return false;
  DosHandle handle = -1;
  // Read and write access: a read-only file or a directory counts as absent, and
  // DIR\NUL is present exactly when DIR is a directory.
  if (platform.DosOpen(name, OpenMode::ReadWrite, handle) != dos::kOk) return false;
  platform.DosClose(handle);
  return true;
}

std::string FileErrorReport(const FileErrorStyle& style, int error, const std::string& path) {
  std::string line(style.prefix);
  line += style.wording;
  line += ' ';
  line += std::to_string(error);
  line += ' ';
  line += style.on;
  line += ' ';
  line += path;
  return line;
}

void FatalFileError(Platform& platform, const FileErrorStyle& style, int error,
                    const std::string& path, std::string_view detail) {
  platform.VideoMessage(FileErrorReport(style, error, path));
  std::string cause;
  // Each line goes to standard error whole, but is gathered for the exit without the program's
  // name. Two lines end up as one text joined by "; ", and empty ones leave no trace.
  auto note = [&](std::string_view line) {
    if (line.empty()) return;
    platform.DosWriteStandardError(line);
    if (!cause.empty()) cause += "; ";
    cause += WithoutProgramName(line, style.program);
  };
  note(HostPathLine(platform, style.program, path));
  note(detail);
  throw ProgramExit{error, path, cause};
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
  // DOS reports success for a read that stops at the end of the file, so a short count has to be
  // turned into an error here.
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
  // The total never passes the limit, so the subtraction can't wrap: with limit 100 and 90 taken,
  // a request for 32 bytes is cut to 10.
  const uint32_t wanted = std::min(count, limit - taken);
  if (wanted == 0) return 0;
  uint32_t got = 0;
  const int error = platform.DosRead(handle, buffer, wanted, got);
  if (error != dos::kOk) {
    // Closed first because FatalFileError throws and doesn't return here.
    platform.DosClose(handle);
    FatalFileError(platform, style, error, path);
  }
  taken += got;
  return got;
}

bool LimitedFileRead::GoesOnPastLimit() {
  if (taken < limit) return false;
  // The probe byte is consumed and not added to the total, so this belongs after the last Read; a
  // second call would test the byte after it.
  uint8_t probe = 0;
  uint32_t got = 0;
  const int error = platform.DosRead(handle, &probe, 1, got);
  if (error != dos::kOk) {
    platform.DosClose(handle);
    FatalFileError(platform, style, error, path);
  }
  return got > 0;
}

std::string LimitedFileRead::CutLine(std::string_view what) const {
  return std::string(style.program) + ": " + path + ": cut at " + std::to_string(limit) +
         " bytes" + std::string(what) + ": is it a device, a pipe or another file?";
}

int TryReadFilePrefix(Platform& platform, const std::string& path, uint32_t max_bytes,
                      std::vector<uint8_t>& bytes, OpenMode mode) {
  DosHandle handle = -1;
  int error = platform.DosOpen(path, mode, handle);
  if (error != dos::kOk) return error;
  bytes.assign(max_bytes, 0);
  uint32_t got = 0;
  error = platform.DosRead(handle, bytes.data(), max_bytes, got);
  // A file shorter than max_bytes isn't an error; the buffer shrinks to what arrived, so 10 bytes
  // read of 100 leave a size of 10.
  bytes.resize(got);
  const int close_error = platform.DosClose(handle);
  // The file is closed even after a failed read, and the read's error wins over the one from
  // closing.
  return error != dos::kOk ? error : close_error;
}

std::vector<uint8_t> ReadFilePrefix(Platform& platform, const FileErrorStyle& style,
                                    const std::string& path, uint32_t max_bytes,
                                    OpenMode mode) {
  std::vector<uint8_t> bytes;
  const int error = TryReadFilePrefix(platform, path, max_bytes, bytes, mode);
  if (error != dos::kOk) FatalFileError(platform, style, error, path);
  return bytes;
}

std::string DirectoryPart(std::string_view program_path) {
  // The colon counts as an end, so "C:\RA\VANTO.EXE" gives "C:\RA\" and "C:VANTO.EXE" gives "C:".
  size_t end = program_path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string() : std::string(program_path.substr(0, end + 1));
}

std::string WithSeparator(std::string directory) {
  // On the host a "/" ends a directory as well as DOS's "\".
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/'))
    directory.push_back('\\');
  return directory;
}

}  // namespace vanto
