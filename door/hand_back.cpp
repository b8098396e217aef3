#include "door/hand_back.h"

#include <algorithm>

#include "door/text_fields.h"
#include "files/dos_file.h"

namespace vanto {
namespace {

constexpr uint8_t kCommandEntryType = 1;

std::string Unsigned(uint16_t value) { return FormatNumber(value, 0); }

}  // namespace

int RewriteSecondRecordInPlace(Platform& platform, const std::string& path,
                               std::span<const uint8_t> records, bool cut_behind) {
  DosHandle handle = -1;
  int error = platform.DosOpen(path, OpenMode::ReadWrite, handle);
  if (error != dos::kOk) return error;
  error = platform.DosSeek(handle, kMenuRecordSize);
  if (error == dos::kOk) {
    error = platform.DosWrite(handle, records.data() + kMenuRecordSize, kMenuRecordSize);
  }
  // A write of no bytes sets the end of the file at the position, behind record 2.
  if (error == dos::kOk && cut_behind) error = platform.DosWrite(handle, records.data(), 0);
  const int close_error = platform.DosClose(handle);
  return error != dos::kOk ? error : close_error;
}

std::string HandBackCommand(const DoorSettings& settings, CatalogueKind kind, uint16_t group,
                            uint16_t area, HandBackForm form) {
  const bool files = kind == CatalogueKind::FileAreas;
  std::string command = files ? settings.FileMenuName : settings.MessageMenuName;
  if (form == HandBackForm::GroupArea) command += (files ? " /FG=" : " /MG=") + Unsigned(group);
  command += (files ? " /F=" : " /M=") + Unsigned(area);
  if (command.size() > kMenuDataCapacity) command.resize(kMenuDataCapacity);
  return command;
}

std::optional<HandBackForm> ParseHandBackForm(std::string_view value) {
  const std::string lower = AsciiLowerCase(std::string(value));
  if (lower == "group-area") return HandBackForm::GroupArea;
  if (lower == "area") return HandBackForm::AreaOnly;
  return std::nullopt;
}

void ReadHandBackForm(DoorContext& door) {
  door.handback_form = HandBackForm::GroupArea;
  std::optional<std::string> value = door.platform.DosGetEnvironment("VANTO_HANDBACK");
  if (!value) return;
  if (std::optional<HandBackForm> form = ParseHandBackForm(*value)) {
    door.handback_form = *form;
    return;
  }
  door.platform.DosWriteStandardError("vanto: VANTO_HANDBACK=\"" + *value +
                                      "\" is neither \"group-area\" nor \"area\";"
                                      " the hand-back names group and area");
}

const std::string& MenuNameOf(const DoorSettings& settings, CatalogueKind kind) {
  return kind == CatalogueKind::FileAreas ? settings.FileMenuName : settings.MessageMenuName;
}

std::string EmptyMenuNameText(Platform& platform, const std::string& home, CatalogueKind kind) {
  const bool files = kind == CatalogueKind::FileAreas;
  return std::string(files ? "the file menu's name, line 9" : "the message menu's name, line 10") +
         " of " + FullHostPath(platform, home + "VANTO.CFG") + ", is empty";
}

void HandBackOwnArea(DoorContext& door) {
  const CallerState& caller = door.caller;
  if (door.Kind == CatalogueKind::FileAreas)
    HandBack(door, caller.FileGroup, caller.FileArea);
  else
    HandBack(door, caller.MessageGroup, caller.MessageArea);
}

std::string NodeMenuPath(const SystemPaths& paths, uint16_t node) {
  return paths.MenuPath + "VANTO-" + Unsigned(node) + ".MNU";
}

std::vector<uint8_t> RewriteMenuRecords(std::span<const uint8_t> old_bytes,
                                        const std::string& command) {
  std::vector<uint8_t> records(kHandBackBytes, 0);
  std::copy_n(old_bytes.begin(), std::min(old_bytes.size(), records.size()), records.begin());
  uint8_t* second = records.data() + kMenuRecordSize;
  second[kMenuTypeOffset] = kCommandEntryType;
  size_t length = std::min(command.size(), kMenuDataCapacity);
  second[kMenuDataOffset] = static_cast<uint8_t>(length);
  std::copy_n(command.begin(), length, second + kMenuDataOffset + 1);
  return records;
}

void HandBack(DoorContext& door, uint16_t group, uint16_t area) {
  const std::string path = NodeMenuPath(door.paths, door.NodeNumber);
  std::vector<uint8_t> old_bytes = ReadFilePrefix(door.platform, kDoorFileErrors, path,
                                                  kHandBackBytes, OpenMode::ReadOnly);
  const std::string command =
      HandBackCommand(door.settings, door.Kind, group, area, door.handback_form);
  std::vector<uint8_t> records = RewriteMenuRecords(old_bytes, command);
  // From here on the door finishes by itself: a termination request that comes now
  // must not end it with a signal's status after the menu has been handed back.
  door.platform.DosSetBreakCheck(false);
  const int error = door.platform.DosReplaceFile(path, records);
  if (error != dos::kOk) {
    const DosExtendedError why = door.platform.DosGetExtendedError();
    const std::string program(kDoorFileErrors.program);
    const std::string host_path = FullHostPath(door.platform, path);
    if (!ReplaceLeftTheOldFile(why)) {
      // The menu itself refuses (made read-only during the call, a file system that
      // turned read-only): the choice is lost, and the sysop is told why.
      const std::string reason = why.reason.empty() ? DosErrorText(error) : why.reason;
      FatalFileError(door.platform, kDoorFileErrors, error, path,
                     program + ": the hand-back cannot replace " + host_path + " as user " +
                         door.platform.HostUserName() + " (" + reason +
                         "): the caller's choice is lost");
    }
    // The old menu is whole, and the caller's choice need not be lost with it.
    const std::string reason = WhyDosCallFailed(door.platform, program, why);
    const int in_place = RewriteSecondRecordInPlace(door.platform, path, records, true);
    if (in_place != dos::kOk) {
      FatalFileError(door.platform, kDoorFileErrors, error, path,
                     program + ": " + host_path + " is neither replaced, as " + reason +
                         ", nor rewritten in place: " + DosErrorText(in_place));
    }
    door.platform.DosWriteStandardError(program + ": the hand-back rewrote " + host_path +
                                        " in place: " + reason);
  }
  door.call.HandedBack = command;
  door.decoder.Escape = EscapeState::HandedBack;
  door.selection.RedrawNeeded = true;
}

}  // namespace vanto
