#include "platform/win32/dos_path.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace vanto {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "" stands for the current directory, so relative DOS paths stay relative.
std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined = directory;
  if (!IsSeparator(joined.back()) && joined.back() != ':') joined += '\\';
  joined += name;
  return joined;
}

bool IsDirectory(const std::string& directory) {
  if (directory.empty()) return true;
  unsigned long error = 0;
  const unsigned long attributes = HostAttributes(directory, error);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

ResolvedPath Failure(int error) {
  ResolvedPath failed;
  failed.error = error;
  return failed;
}

// The name as the directory spells it, where the file is there; else as written.
std::string ExistingSpelling(const std::string& directory, std::string_view name) {
  if (name.find_first_of("*?") != std::string_view::npos) return std::string(name);
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Cp437ToWide(Join(directory, name)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::string(name);
  FindClose(search);
  std::string spelling = WideToCp437(found.cFileName);
  return spelling.size() == name.size() ? spelling : std::string(name);
}

}  // namespace

unsigned long HostAttributes(const std::string& host_path, unsigned long& error) {
  const DWORD attributes = GetFileAttributesW(Cp437ToWide(host_path).c_str());
  error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  return attributes;
}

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
    if (root && (root->empty() || root->find('\0') != std::string::npos)) {
      ResolvedPath failed = Failure(dos::kPathNotFound);
      failed.unmapped_drive = AsciiUpper(rest[0]);
      failed.drive_problem = variable + (root->empty() ? " is empty" : " holds a NUL byte");
      return failed;
    }
    // Unmapped, the letter is the real drive.
    directory = root ? *root : std::string{AsciiUpper(rest[0]), ':', '\\'};
    rest.remove_prefix(2);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    // A network path: \\server\share is its root, taken as written.
    size_t end = 2;
    for (int part = 0; part < 2 && end <= rest.size(); ++part) {
      while (end < rest.size() && !IsSeparator(rest[end])) ++end;
      if (part == 0 && end < rest.size()) ++end;
    }
    directory = "\\\\" + std::string(rest.substr(2, end - 2));
    for (char& c : directory) c = c == '/' ? '\\' : c;
    rest.remove_prefix(end);
  } else if (IsSeparator(rest.front())) {
    directory = "\\";  // the current drive's root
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
    const std::string next = Join(directory, ExistingSpelling(directory, components[i]));
    unsigned long error = 0;
    const unsigned long attributes = HostAttributes(next, error);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (error == ERROR_ACCESS_DENIED) {
        ResolvedPath failed = failure_at(dos::kAccessDenied, i);
        failed.unsearchable_directory = directory.empty() ? "." : directory;
        return failed;
      }
      return failure_at(dos::kPathNotFound, i);
    }
    directory = next;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failure_at(dos::kPathNotFound, i + 1);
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
  resolved.host_path = Join(directory, ExistingSpelling(directory, name));
  return resolved;
}

}  // namespace vanto
