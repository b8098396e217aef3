/*
 * Turns the platform's extended error and its path translation into lines a sysop can act on.
 * LookedForLine fetches the last error, asks WhyDosCallFailed for a known cause, and otherwise
 * names the host path that was tried with the host's reason. MissingFileLines falls back to
 * HostPathLine when that yields nothing. An empty string means there is nothing to add, and
 * callers test for it. Since the last error belongs to the latest failed call, these functions
 * have to run before further file work.
 */
#include "files/diagnostics.h"

#include <algorithm>
#include <utility>

namespace vanto {

namespace {

// A host whose paths begin with "/" writes them with "/" alone.
bool OnHostWithSlashes(const std::string& host_path) { return host_path.starts_with('/'); }

}  // namespace

// A line that doesn't begin with the program's name, a colon and a blank comes back unchanged.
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
  // A path that differs from its translation only in its separators tells the sysop nothing new,
  // so it gives no value.
  if (with_slashes(host) == with_slashes(path)) return std::nullopt;
  return host;
}

std::string HostPathLine(Platform& platform, std::string_view program, const std::string& path) {
  const std::optional<std::string> host = HostPathSayingMore(platform, path);
  if (!host) return {};
  std::string shown = path;
  // The path is shown with "/" only if it already holds one, as when a host directory was joined
  // to a DOS name. A pure DOS path such as C:\RA\CONFIG.RA keeps its backslashes.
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
      // Tries the file again for reading only, to tell a file that is merely write-protected from
      // one that is closed to this user altogether. The handle is closed at once because only the
      // outcome matters. The cause being reported is the one passed in, so this extra open doesn't
      // change it.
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
    // The empty result makes LookedForLine go on to name the path it looked for instead.
    default:
      return {};
  }
}

// These causes all arise while the temporary file is being made, written or renamed, before it has
// taken the old file's place.
bool ReplaceLeftTheOldFile(const DosExtendedError& why) {
  return why.cause == DosErrorCause::TemporaryNotMade ||
         why.cause == DosErrorCause::TemporaryNotWritten ||
         why.cause == DosErrorCause::TemporaryNotRenamed;
}

std::vector<std::string> MissingFileLines(Platform& platform, std::string_view program,
                                          const std::string& path) {
  // An empty name is never opened, so the last error is another call's.
  if (path.empty()) return {};
  // Comes first because it depends on the last error; the host path line needs only the path.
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
  // A drive letter counts as a root too, so a path such as C:\RA that comes back untranslated
  // isn't joined to the current directory.
  const bool from_root = !host.empty() && (host.front() == '/' || host.front() == '\\' ||
                                           (host.size() > 1 && host[1] == ':'));
  if (from_root) return as_host_writes(host);
  // Dropping "./" keeps it out of the middle of the joined path: "./EXITINFO.BBS" in
  // /srv/bbs/node1 becomes /srv/bbs/node1/EXITINFO.BBS. A lone "." gives the directory itself,
  // with its separator at the end.
  if (host.starts_with("./")) host.erase(0, 2);
  std::string directory = platform.DosGetCurrentDirectory();
  if (directory.empty()) return host;
  directory = WithHostSeparator(std::move(directory));
  return as_host_writes(host.empty() || host == "." ? directory : directory + host);
}

std::string WithHostSeparator(std::string directory) {
  // One "/" anywhere is enough to choose "/"; so is a text with no separator at all, and an empty
  // one becomes "/".
  const bool windows_path = directory.find('\\') != std::string::npos && directory.find('/') == std::string::npos;
  const char separator = windows_path ? '\\' : '/';
  if (directory.empty() || directory.back() != separator) directory += separator;
  return directory;
}

std::string LookedForLine(Platform& platform, std::string_view program, const std::string& path) {
  // Taken as a copy before anything else, because WhyDosCallFailed may open the file again.
  const DosExtendedError why = platform.DosGetExtendedError();
  if (path.empty() || why.cause == DosErrorCause::None) return {};
  const std::string known = WhyDosCallFailed(platform, program, why);
  if (!known.empty()) return std::string(program) + ": " + known;
  // The path stored with the error is preferred; translating the DOS path again is only the
  // fallback.
  const std::string host = why.host_path.empty() ? FullHostPath(platform, path) : why.host_path;
  std::string written = path;
  std::replace(written.begin(), written.end(), '\\', '/');
  // "/srv/ra/FDB/" + "\HDR\..." is one separator on the host.
  written.erase(std::unique(written.begin(), written.end(),
                            [](char a, char b) { return a == '/' && b == '/'; }),
                written.end());
  // A path built from a host path (RA=/srv/ra) is named as the host writes paths.
  const std::string shown = OnHostWithSlashes(host) && path.find('/') != std::string::npos ? written : path;
  // When the tidied path already equals the host path, naming both would say the same thing twice,
  // so the host path stands alone.
  const std::string where = host == written ? host : "looked for " + shown + " as " + host;
  return std::string(program) + ": " + where + ": " + ReasonOrDosError(why.error, why);
}

std::string DosErrorText(int error) {
  std::string_view meaning;
  switch (error) {
    case dos::kFileNotFound: meaning = "file not found"; break;
    case dos::kPathNotFound: meaning = "path not found"; break;
    case dos::kAccessDenied: meaning = "access denied"; break;
    case dos::kReadError: meaning = "read error"; break;
    case dos::kWriteError: meaning = "write error"; break;
    // Numbers without a known meaning return here, so the number isn't repeated in brackets as it
    // is below.
    default: return "DOS error " + std::to_string(error);
  }
  return std::string(meaning) + " (DOS error " + std::to_string(error) + ")";
}

std::string ReasonOrDosError(int error, const DosExtendedError& why) {
  return why.reason.empty() ? DosErrorText(error) : why.reason;
}

}  // namespace vanto
