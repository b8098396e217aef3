/*
 * Finds RA's menu directory and writes or tests single menu files in it through the Platform's DOS
 * calls. FindMenuDirectory comes first, since its path is what NodeMenuFile joins a name to; the
 * resulting path then goes to WriteNodeMenu or CheckNodeMenu. Both checks of a menu rest on
 * Presence, which opens the file as the door does, and CheckNodeMenu goes on to look at the
 * records. Nothing is printed here: results come back as states, error codes and host reasons, or
 * as finished problem lines, for the caller to show.
 */
#include "setup/node_menus.h"

#include <vector>

#include "door/hand_back.h"
#include "door/node_menu_rewrite.h"
#include "door/system_config.h"
#include "door/text_fields.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "records/ra_records.h"

namespace vanto {
namespace {

MenuWrite Outcome(MenuWriteOutcome outcome, int error = dos::kOk, std::string found_name = {}) {
  MenuWrite write;
  write.outcome = outcome;
  write.error = error;
  write.found_name = std::move(found_name);
  return write;
}

// A write that failed, with what the host knows of the call that just failed.
MenuWrite Failure(Platform& platform, int error) {
  MenuWrite write = Outcome(MenuWriteOutcome::Failed, error);
  // Asked for at once, as the answer concerns the latest failure and another DOS call could
  // replace it.
  write.why = platform.DosGetExtendedError();
  return write;
}

// The part after the last backslash, slash or colon, so both "C:\MENUS\A.MNU" and "C:A.MNU" give
// "A.MNU". The result is a view into path and lasts no longer than that text.
std::string_view LastComponent(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The name the file has in its directory, where it differs from the one written.
std::optional<std::string> OtherSpelling(Platform& platform, const std::string& path) {
  // Copied into a string within this statement: DosTrueName's result is a temporary, and a view
  // into it would dangle on the next line.
  std::string found(LastComponent(platform.DosTrueName(path)));
  if (found == LastComponent(path)) return std::nullopt;
  return found;
}

// Present as the door tests it (open for reading and writing), else why not.
MenuCheck Presence(Platform& platform, const std::string& path, bool lower_case) {
  MenuCheck check;
  DosHandle handle = -1;
  int error = platform.DosOpen(path, OpenMode::ReadWrite, handle);
  // Fetched before the second open below, so that why explains the refusal to open for writing.
  if (error != dos::kOk) check.why = platform.DosGetExtendedError();
  if (error == dos::kOk) {
    platform.DosClose(handle);
    check.state = MenuState::Ready;
  } else if (error == dos::kFileNotFound || error == dos::kPathNotFound) {
    check.state = MenuState::Missing;
    // Tells a file that merely cannot be written from one that cannot be opened at all. If this
    // open fails too, the error reported is that of the first.
    return check;
  } else if (platform.DosOpen(path, OpenMode::ReadOnly, handle) == dos::kOk) {
    platform.DosClose(handle);
    check.state = MenuState::ReadOnly;
  } else {
    check.state = MenuState::Unreadable;
    check.error = error;
    return check;
  }
  // Reached only for a file that is there. Another spelling replaces both Ready and ReadOnly,
  // because a host that looks for the lower-case name would not find the file in either case.
  if (lower_case) {
    if (std::optional<std::string> found = OtherSpelling(platform, path)) {
      check.state = MenuState::OtherSpelling;
      check.found_name = *found;
    }
  }
  return check;
}

}  // namespace

// path is filled in on the last step alone, so an empty path means failure, and problem then holds
// the lines that say why. Those lines are complete, with the program's name in front.
MenuDirectory FindMenuDirectory(Platform& platform, std::string_view program) {
  MenuDirectory directory;
  const std::string prefix = std::string(program) + ": ";
  std::optional<std::string> ra = platform.DosGetEnvironment("RA");
  if (!ra || ra->empty()) {
    directory.problem = {prefix +
                         "RA is not set: it names RA's system directory, as for the door"};
    return directory;
  }
  const SystemConfigFile config = ReadSystemConfigFile(platform, program, WithSeparator(*ra));
  switch (config.state) {
    case SystemConfigState::Missing:
      directory.problem = {prefix + config.path + " does not exist"};
      directory.problem.insert(directory.problem.end(), config.why.begin(), config.why.end());
      return directory;
    case SystemConfigState::Unreadable: {
      directory.problem = {prefix + "cannot read " + config.path + ": " +
                           DosErrorText(config.error)};
      // A second line with the host's name for the file, added only when there is something to
      // say.
      const std::string host_path = HostPathLine(platform, program, config.path);
      if (!host_path.empty()) directory.problem.push_back(host_path);
      return directory;
    }
    case SystemConfigState::Read:
      break;
  }
  // text keeps the directory as CONFIG.RA spells it, for reports; path, set below, is the form
  // that file names are appended to.
  directory.text = config.record.MenuDirectory;
  // An empty one would put the menus at the root of the drive (of the host).
  if (directory.text.empty()) {
    directory.problem = {prefix + config.path + " names no menu directory"};
    return directory;
  }
  directory.path = MenuPathOf(config.record);
  return directory;
}

std::string Named(Platform& platform, const std::string& path) {
  const std::optional<std::string> host = HostPathSayingMore(platform, path);
  return host ? path + " (" + *host + ")" : path;
}

// Finds out by trying: a temporary file is made and removed again, which shows directly whether
// this user can create files there.
MenuDirectoryCheck CheckMenuDirectory(Platform& platform, const std::string& menu_path) {
  MenuDirectoryCheck check;
  DosHandle handle = -1;
  std::string name;
  if (platform.DosCreateTemporaryFile(menu_path, handle, name) != dos::kOk) {
    check.why = platform.DosGetExtendedError();
    // This cause means that the directory was reached but the file could not be made in it; with
    // another cause the directory counts as not there.
    check.exists = check.why.cause == DosErrorCause::TemporaryNotMade;
    return check;
  }
  platform.DosClose(handle);
  platform.DosDeleteFile(name);
  check.exists = true;
  check.can_make = true;
  // An empty file can be made on a full disk; the one it replaces cannot be written.
  uint64_t free_bytes = 0;
  // If the free space cannot be determined, the directory is not called full.
  check.full = platform.DosGetDiskFreeSpace(menu_path, free_bytes) == dos::kOk && free_bytes == 0;
  return check;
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
  // Opened just to learn whether the file exists. Only "file not found" clears the way to write; a
  // missing directory, or a file that cannot be opened, is a failure even with force.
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
    return Failure(platform, error);
  }
  // With in-place rewriting ruled out, the menu is replaced whole or the write fails, so an
  // outcome other than Replaced is reported as Failed.
  const MenuRewrite rewrite =
      RewriteNodeMenu(platform, path, NodeMenuRecords(back_menu), InPlaceRewrite::None);
  if (rewrite.outcome == MenuRewriteOutcome::Replaced) return Outcome(MenuWriteOutcome::Written);
  MenuWrite write = Outcome(MenuWriteOutcome::Failed, rewrite.replace_error);
  // Taken from the rewrite's own result, not asked for again through Failure.
  write.why = rewrite.why;
  return write;
}

MenuCheck CheckNodeMenu(Platform& platform, const std::string& path, bool lower_case) {
  MenuCheck check = Presence(platform, path, lower_case);
  // A read-only menu is read as well, so that its size and second record are known; TooShort or
  // Unreadable can then take the place of ReadOnly.
  if (check.state != MenuState::Ready && check.state != MenuState::ReadOnly) return check;
  std::vector<uint8_t> bytes;
  if (int error = TryReadFilePrefix(platform, path, kNodeMenuBytes, bytes); error != dos::kOk) {
    check.state = MenuState::Unreadable;
    check.error = error;
    return check;
  }
  // Must come before the decoding: record 2 starts kMenuRecordSize bytes in, and a shorter buffer
  // would not hold it.
  if (bytes.size() < kNodeMenuBytes) {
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

// Tests presence alone, without reading the contents, so second, size and the states that depend
// on them are not filled in. This also makes it fit for a file that is no menu, as CheckDoorMenus
// uses it for VANTO.CFG.
MenuCheck CheckTargetMenu(Platform& platform, const std::string& path, bool lower_case) {
  return Presence(platform, path, lower_case);
}

}  // namespace vanto
