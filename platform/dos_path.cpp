#include "platform/dos_path.h"

#include <optional>
#include <string>
#include <vector>

namespace vanto {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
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

ResolvedPath ResolveDosPath(std::string_view dos_path, const EnvironmentLookup& environment,
                            const HostFiles& host) {
  // A NUL byte would end the name early on the host, so such a name is nowhere.
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    return Failure(dos::kFileNotFound);
  }

  std::string directory;  // the host directory reached so far; "" is the current one
  std::string_view rest = dos_path;
  if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
    const char letter = AsciiUpper(rest[0]);
    const std::string variable = std::string("VANTO_DRIVE_") + letter;
    std::optional<std::string> root;
    if (environment) root = environment(variable);
    const bool unusable = root && (root->empty() || root->find('\0') != std::string::npos);
    if (!root) root = host.UnmappedDrive(letter);
    if (!root || unusable) {
      ResolvedPath failed = Failure(dos::kPathNotFound);
      failed.unmapped_drive = letter;
      if (!root) {
        failed.drive_problem = variable + " is not set";
      } else {
        failed.drive_problem = variable + (root->empty() ? " is empty" : " holds a NUL byte");
      }
      return failed;
    }
    directory = *root;
    rest.remove_prefix(2);
  } else {
    rest.remove_prefix(host.Root(rest, directory));
  }

  const DosPathParts parts = SplitDosPath(rest);
  const std::vector<std::string_view>& components = parts.components;
  const size_t directory_count = parts.DirectoryCount();

  // A failure on the way still tells where the rest was looked for.
  const auto failure_at = [&](int error, size_t from) {
    ResolvedPath failed = Failure(error);
    failed.host_path = directory;
    for (size_t i = from; i < components.size(); ++i) {
      failed.host_path = host.Join(failed.host_path, components[i]);
    }
    return failed;
  };
  for (size_t i = 0; i < directory_count; ++i) {
    std::string spelling;
    const int error = host.FindName(directory, components[i], false, spelling);
    if (error == dos::kFileNotFound) return failure_at(dos::kPathNotFound, i);
    if (error != dos::kOk) return LookUpFailure(failure_at(error, i), error, directory);
    directory = host.Join(directory, spelling);
    if (!host.IsDirectory(directory)) return failure_at(dos::kPathNotFound, i + 1);  // a file used as one
  }

  ResolvedPath resolved;
  if (parts.names_directory) {
    if (!host.IsDirectory(directory)) return Failure(dos::kPathNotFound);
    resolved.host_path = directory.empty() ? "." : directory;
    return resolved;
  }

  const std::string_view name = components.back();
  resolved.device = DeviceNamed(name);
  if (resolved.device != DosDevice::None) {
    if (!host.IsDirectory(directory)) return Failure(dos::kPathNotFound);
    resolved.host_path = host.Join(directory, name);
    return resolved;
  }

  std::string spelling;
  const int error = host.FindName(directory, name, true, spelling);
  if (error == dos::kFileNotFound) {
    resolved.host_path = host.Join(directory, name);  // to be created as written
  } else if (error != dos::kOk) {
    return LookUpFailure(Failure(error), error, directory);
  } else {
    resolved.host_path = host.Join(directory, spelling);
  }
  return resolved;
}

}  // namespace vanto
