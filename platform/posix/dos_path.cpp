#include "platform/posix/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace vanto {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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

// "" stands for the current directory, so relative DOS paths stay relative.
std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

bool IsDirectory(const std::string& directory) {
  if (directory.empty()) return true;
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Finds name in directory: the exact spelling first, else the first name in byte order
// that matches ignoring ASCII case. Answers 0 with the spelling, 2 when nothing
// matches, or 3 / 5 when the directory itself cannot be searched.
int LookUpName(const std::string& directory, std::string_view name, std::string& spelling) {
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

ResolvedPath Failure(int error) {
  ResolvedPath failed;
  failed.error = error;
  return failed;
}

// A name looked up in directory failed with error: a directory that may not be searched
// is named for the message.
ResolvedPath LookUpFailure(ResolvedPath failed, int error, const std::string& directory) {
  if (error == dos::kAccessDenied) {
    failed.unsearchable_directory = directory.empty() ? "." : directory;
  }
  return failed;
}

}  // namespace

ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment) {
  // A NUL byte would end the name early on the host, so such a name is nowhere.
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    return Failure(dos::kFileNotFound);
  }

  std::string directory;  // the host directory reached so far; "" is the current one
  std::string_view rest = dos_path;
  if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
    const std::string variable = std::string("VANTO_DRIVE_") + AsciiUpper(rest[0]);
    std::optional<std::string> root;
    if (environment) root = environment(variable);
    if (!root || root->empty() || root->find('\0') != std::string::npos) {
      ResolvedPath failed = Failure(dos::kPathNotFound);
      failed.unmapped_drive = AsciiUpper(rest[0]);
      if (!root) {
        failed.drive_problem = variable + " is not set";
      } else {
        failed.drive_problem = variable + (root->empty() ? " is empty" : " holds a NUL byte");
      }
      return failed;
    }
    directory = *root;
    rest.remove_prefix(2);
  } else if (IsSeparator(rest.front())) {
    directory = "/";
  }

  const DosPathParts parts = SplitDosPath(rest);
  const std::vector<std::string_view>& components = parts.components;
  const bool names_directory = parts.names_directory;
  const size_t directory_count = parts.DirectoryCount();

  // A failure on the way still tells where the rest was looked for.
  const auto failure_at = [&](int error, size_t from) {
    ResolvedPath failed = Failure(error);
    failed.host_path = directory;
    for (size_t i = from; i < components.size(); ++i) failed.host_path = Join(failed.host_path, components[i]);
    return failed;
  };
  for (size_t i = 0; i < directory_count; ++i) {
    std::string spelling;
    const int error = LookUpName(directory, components[i], spelling);
    if (error == dos::kFileNotFound) return failure_at(dos::kPathNotFound, i);
    if (error != dos::kOk) return LookUpFailure(failure_at(error, i), error, directory);
    directory = Join(directory, spelling);
    if (!IsDirectory(directory)) return failure_at(dos::kPathNotFound, i + 1);  // a file used as one
  }

  ResolvedPath resolved;
  if (names_directory) {
    if (!IsDirectory(directory)) return Failure(dos::kPathNotFound);
    resolved.host_path = directory.empty() ? "." : directory;
    return resolved;
  }

  const std::string_view name = components.back();
  resolved.device = DeviceNamed(name);
  if (resolved.device != DosDevice::None) {
    if (!IsDirectory(directory)) return Failure(dos::kPathNotFound);
    resolved.host_path = Join(directory, name);
    return resolved;
  }

  std::string spelling;
  const int error = LookUpName(directory, name, spelling);
  if (error == dos::kFileNotFound) {
    resolved.host_path = Join(directory, name);  // to be created as written
  } else if (error != dos::kOk) {
    return LookUpFailure(Failure(error), error, directory);
  } else {
    resolved.host_path = Join(directory, spelling);
  }
  return resolved;
}

}  // namespace vanto
