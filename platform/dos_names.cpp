/*
 * Splits DOS path text and recognises device names by pure string work, without asking the host;
 * path resolution takes the components from here and then tests the last one for a device.
 */
#include "platform/dos_names.h"

namespace vanto {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

DosPathParts SplitDosPath(std::string_view rest) {
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  DosPathParts parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    // The components are views into rest, so they stay valid only as long as the caller's text
    // does.
    if (end > start) parts.components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  // The empty test comes first: it keeps back() off an empty rest, and DirectoryCount() from
  // subtracting 1 from zero.
  parts.names_directory = parts.components.empty() || is_separator(rest.back());
  return parts;
}

std::string AsDosDirectory(std::string directory) {
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/')) directory += '\\';
  return directory;
}

std::optional<uint16_t> DeviceInfoOf(DosDevice device) {
  switch (device) {
    case DosDevice::Nul:
      return dos::kDeviceInfoIsDevice | dos::kDeviceInfoNul;
    case DosDevice::Con:
      return dos::kDeviceInfoIsDevice | dos::kDeviceInfoConsole;
    case DosDevice::None:
      break;
  }
  return std::nullopt;
}

DosDevice DeviceNamed(std::string_view name) {
  // Without a dot, find gives npos and the whole name is the stem: "nul.txt" matches NUL, "CONFIG"
  // matches nothing.
  const std::string_view stem = name.substr(0, name.find('.'));
  if (EqualsIgnoringCase(stem, "NUL")) return DosDevice::Nul;
  if (EqualsIgnoringCase(stem, "CON")) return DosDevice::Con;
  return DosDevice::None;
}

}  // namespace vanto
