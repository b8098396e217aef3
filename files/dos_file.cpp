#include "files/dos_file.h"

#include <algorithm>
#include <utility>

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

namespace {

// A host whose paths begin with "/" writes them with "/" alone.
bool OnHostWithSlashes(const std::string& host_path) { return host_path.starts_with('/'); }

}  // namespace

std::string WithoutProgramName(std::string_view line, std::string_view program) {
  const std::string prefix = std::string(program) + ": ";
  if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
  return std::string(line);
}

std::optional<std::string> HostPathSayingMore(Platform& platform, const std::string& path) {
  const std::string host = platform.DosTrueName(path);
  if (host == path) return std::nullopt;  // it leads nowhere, or is the host's path already
  // Either separator stands for the other, on the host as in DOS paths.
  const auto with_slashes = [](std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  };
  if (with_slashes(host) == with_slashes(path)) return std::nullopt;
  return host;
}

std::string HostPathLine(Platform& platform, std::string_view program, const std::string& path) {
  const std::optional<std::string> host = HostPathSayingMore(platform, path);
  if (!host) return {};
  std::string shown = path;
  if (OnHostWithSlashes(*host) && path.find('/') != std::string::npos) {
    std::replace(shown.begin(), shown.end(), '\\', '/');
  }
  return std::string(program) + ": " + shown + " is " + *host + " here";
}

std::string WhyDosCallFailed(Platform& platform, std::string_view program,
                             const DosExtendedError& why) {
  switch (why.cause) {
    case DosErrorCause::DriveNotMapped:
      return std::string("drive ") + why.drive + ": is not mapped: " + why.reason;
    case DosErrorCause::Refused: {
      // Readable or not: "for writing as well" would tell a sysop it can be read.
      DosHandle handle = -1;
      const bool readable = platform.DosOpen(why.host_path, OpenMode::ReadOnly, handle) == dos::kOk;
      if (readable) platform.DosClose(handle);
      if (!readable) {
        return why.host_path + " is there, but user " + platform.HostUserName() +
               " may not open it, for reading or writing: " + why.reason;
      }
      return why.host_path + " is there, but " + std::string(program) +
             " opens it for writing as well, as user " + platform.HostUserName() + ": " +
             why.reason;
    }
    case DosErrorCause::DirectoryRefused:
      return "user " + platform.HostUserName() + " may not search " + why.host_path + ": " +
             why.reason;
    case DosErrorCause::TemporaryNotMade:
      return "no temporary file can be made in " + why.host_path + " as user " +
             platform.HostUserName() + " (" + why.reason + ")";
    case DosErrorCause::TemporaryNotWritten:
      return "the temporary file in " + why.host_path + " cannot be written (" + why.reason + ")";
    case DosErrorCause::TemporaryNotRenamed:
      return "the temporary file in " + why.host_path + " cannot be renamed over it (" +
             why.reason + ")";
    default:
      return {};
  }
}

bool ReplaceLeftTheOldFile(const DosExtendedError& why) {
  return why.cause == DosErrorCause::TemporaryNotMade ||
         why.cause == DosErrorCause::TemporaryNotWritten ||
         why.cause == DosErrorCause::TemporaryNotRenamed;
}

std::string WhyLastCallFailedLine(Platform& platform, std::string_view program) {
  const std::string why = WhyDosCallFailed(platform, program, platform.DosGetExtendedError());
  return why.empty() ? why : std::string(program) + ": " + why;
}

std::vector<std::string> MissingFileLines(Platform& platform, std::string_view program,
                                          const std::string& path) {
  // An empty name is never opened, so the last error is another call's.
  if (path.empty()) return {};
  std::string why = LookedForLine(platform, program, path);
  if (!why.empty()) return {why};
  std::string host_path = HostPathLine(platform, program, path);
  if (host_path.empty()) return {};
  return {host_path};
}

std::string FullHostPath(Platform& platform, const std::string& path) {
  std::string host = platform.DosTrueName(path);
  // A path the host could not look up comes back as written.
  const auto as_host_writes = [](std::string text) {
    if (OnHostWithSlashes(text)) std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  };
  const bool from_root = !host.empty() && (host.front() == '/' || host.front() == '\\' ||
                                           (host.size() > 1 && host[1] == ':'));
  if (from_root) return as_host_writes(host);
  if (host.starts_with("./")) host.erase(0, 2);
  std::string directory = platform.DosGetCurrentDirectory();
  if (directory.empty()) return host;
  directory = WithHostSeparator(std::move(directory));
  return as_host_writes(host.empty() || host == "." ? directory : directory + host);
}

std::string WithHostSeparator(std::string directory) {
  const bool windows_path = directory.find('\\') != std::string::npos && directory.find('/') == std::string::npos;
  const char separator = windows_path ? '\\' : '/';
  if (directory.empty() || directory.back() != separator) directory += separator;
  return directory;
}

std::string LookedForLine(Platform& platform, std::string_view program, const std::string& path) {
  const DosExtendedError why = platform.DosGetExtendedError();
  if (path.empty() || why.cause == DosErrorCause::None) return {};
  const std::string known = WhyDosCallFailed(platform, program, why);
  if (!known.empty()) return std::string(program) + ": " + known;
  const std::string host = why.host_path.empty() ? FullHostPath(platform, path) : why.host_path;
  std::string written = path;
  std::replace(written.begin(), written.end(), '\\', '/');
  // "/srv/ra/FDB/" + "\HDR\..." is one separator on the host.
  written.erase(std::unique(written.begin(), written.end(),
                            [](char a, char b) { return a == '/' && b == '/'; }),
                written.end());
  // A path built from a host path (RA=/srv/ra) is named as the host writes paths.
  const std::string shown = OnHostWithSlashes(host) && path.find('/') != std::string::npos ? written : path;
  const std::string where = host == written ? host : "looked for " + shown + " as " + host;
  return std::string(program) + ": " + where + ": " +
         (why.reason.empty() ? DosErrorText(why.error) : why.reason);
}

std::string DosErrorText(int error) {
  std::string_view meaning;
  switch (error) {
    case dos::kFileNotFound: meaning = "file not found"; break;
    case dos::kPathNotFound: meaning = "path not found"; break;
    case dos::kAccessDenied: meaning = "access denied"; break;
    case dos::kReadError: meaning = "read error"; break;
    case dos::kWriteError: meaning = "write error"; break;
    default: return "DOS error " + std::to_string(error);
  }
  return std::string(meaning) + " (DOS error " + std::to_string(error) + ")";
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
  const uint32_t wanted = std::min(count, limit - taken);
  if (wanted == 0) return 0;
  uint32_t got = 0;
  const int error = platform.DosRead(handle, buffer, wanted, got);
  if (error != dos::kOk) {
    platform.DosClose(handle);
    FatalFileError(platform, style, error, path);
  }
  taken += got;
  return got;
}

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
  bytes.resize(got);
  const int close_error = platform.DosClose(handle);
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
