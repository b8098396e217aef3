#include "setup/node_menus.h"

#include <vector>

#include "door/hand_back.h"
#include "door/text_fields.h"
#include "records/ra_records.h"
#include "terminal/dos_file.h"
#include "terminal/terminal.h"

namespace vanto {
namespace {

MenuWrite Outcome(MenuWriteOutcome outcome, int error = dos::kOk, std::string found_name = {}) {
  MenuWrite write;
  write.outcome = outcome;
  write.error = error;
  write.found_name = std::move(found_name);
  return write;
}

// Opens for reading, reads up to max_bytes in one request and closes; 0 or the error.
int ReadPrefix(Platform& platform, const std::string& path, uint32_t max_bytes,
               std::vector<uint8_t>& bytes) {
  DosHandle handle = -1;
  int error = platform.DosOpen(path, OpenMode::ReadOnly, handle);
  if (error != dos::kOk) return error;
  bytes.assign(max_bytes, 0);
  uint32_t got = 0;
  error = platform.DosRead(handle, bytes.data(), max_bytes, got);
  bytes.resize(got);
  int close_error = platform.DosClose(handle);
  return error != dos::kOk ? error : close_error;
}

std::string_view LastComponent(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The name the file has in its directory, where it differs from the one written.
std::optional<std::string> OtherSpelling(Platform& platform, const std::string& path) {
  std::string found(LastComponent(platform.DosTrueName(path)));
  if (found == LastComponent(path)) return std::nullopt;
  return found;
}

// Present as the door tests it (open for reading and writing), else why not.
MenuCheck Presence(Platform& platform, const std::string& path, bool lower_case) {
  MenuCheck check;
  DosHandle handle = -1;
  int error = platform.DosOpen(path, OpenMode::ReadWrite, handle);
  if (error == dos::kOk) {
    platform.DosClose(handle);
    check.state = MenuState::Ready;
  } else if (error == dos::kFileNotFound || error == dos::kPathNotFound) {
    check.state = MenuState::Missing;
    return check;
  } else if (platform.DosOpen(path, OpenMode::ReadOnly, handle) == dos::kOk) {
    platform.DosClose(handle);
    check.state = MenuState::ReadOnly;
  } else {
    check.state = MenuState::Unreadable;
    check.error = error;
    return check;
  }
  if (lower_case) {
    if (std::optional<std::string> found = OtherSpelling(platform, path)) {
      check.state = MenuState::OtherSpelling;
      check.found_name = *found;
    }
  }
  return check;
}

}  // namespace

MenuDirectory FindMenuDirectory(Platform& platform) {
  MenuDirectory directory;
  std::optional<std::string> ra = platform.DosGetEnvironment("RA");
  if (!ra || ra->empty()) {
    directory.problem = "RA is not set: it names RA's system directory, as for the door";
    return directory;
  }
  const std::string config = WithSeparator(*ra) + "CONFIG.RA";
  if (!FileExists(platform, config)) {
    directory.problem = config + " does not exist";
    return directory;
  }
  std::vector<uint8_t> bytes;
  if (int error = ReadPrefix(platform, config, kSystemConfigSize, bytes); error != dos::kOk) {
    directory.problem = "cannot read " + config + ": " + DosErrorText(error);
    return directory;
  }
  const std::string menus = DecodeSystemConfig(bytes).MenuDirectory;
  // An empty one would put the menus at the root of the drive (of the host).
  if (menus.empty()) {
    directory.problem = config + " names no menu directory";
    return directory;
  }
  directory.path = WithSeparator(menus);
  return directory;
}

std::string NodeMenuFile(const std::string& menu_path, uint16_t node, bool lower_case) {
  SystemPaths paths;
  paths.MenuPath = menu_path;
  std::string path = NodeMenuPath(paths, node);
  // The name alone: the directory is spelt as CONFIG.RA has it.
  if (lower_case) path = menu_path + AsciiLowerCase(path.substr(menu_path.size()));
  return path;
}

MenuWrite WriteNodeMenu(Platform& platform, const std::string& path, std::string_view back_menu,
                        bool force, bool lower_case) {
  DosHandle handle = -1;
  int error = platform.DosOpen(path, OpenMode::ReadOnly, handle);
  if (error == dos::kOk) {
    platform.DosClose(handle);
    if (!force) return Outcome(MenuWriteOutcome::Kept);
    // A replaced file keeps its old spelling, which a lower-case host would not find.
    if (lower_case) {
      if (std::optional<std::string> found = OtherSpelling(platform, path))
        return Outcome(MenuWriteOutcome::OtherSpelling, dos::kOk, *found);
    }
  } else if (error != dos::kFileNotFound) {
    return Outcome(MenuWriteOutcome::Failed, error);
  }
  error = platform.DosReplaceFile(path, NodeMenuRecords(back_menu));
  if (error != dos::kOk) return Outcome(MenuWriteOutcome::Failed, error);
  return Outcome(MenuWriteOutcome::Written);
}

MenuCheck CheckNodeMenu(Platform& platform, const std::string& path, bool lower_case) {
  MenuCheck check = Presence(platform, path, lower_case);
  if (check.state != MenuState::Ready && check.state != MenuState::ReadOnly) return check;
  std::vector<uint8_t> bytes;
  constexpr uint32_t kTwoRecords = 2 * kMenuRecordSize;
  if (int error = ReadPrefix(platform, path, kTwoRecords, bytes); error != dos::kOk) {
    check.state = MenuState::Unreadable;
    check.error = error;
    return check;
  }
  if (bytes.size() < kTwoRecords) {
    check.state = MenuState::TooShort;
    check.size = static_cast<uint32_t>(bytes.size());
    return check;
  }
  check.second = DecodeMenuItem(std::span(bytes).subspan(kMenuRecordSize));
  // A read-only menu is reported as such even when its records are right.
  if (check.state == MenuState::Ready && !RunsByItself(check.second))
    check.state = MenuState::NotSelfRunning;
  return check;
}

MenuCheck CheckTargetMenu(Platform& platform, const std::string& path, bool lower_case) {
  return Presence(platform, path, lower_case);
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

}  // namespace vanto
