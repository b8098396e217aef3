/*
 * Turns a group and area into a menu command, stores it in the node's menu file and marks the
 * door's state as handed back. HandBack does the work for a chosen area, and HandBackOwnArea calls
 * it with the caller's current one. ReadHandBackForm must run before either for the environment's
 * setting to count, because HandBack takes the form from door.handback_form. The state changes
 * only after the menu is written; a write that fails for good ends in a fatal file error instead.
 */
#include "door/hand_back.h"

#include <algorithm>

#include "door/node_menu_rewrite.h"
#include "door/text_fields.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"

namespace vanto {
namespace {

std::string Unsigned(uint16_t value) { return FormatNumber(value, 0); }

}  // namespace

std::string HandBackCommand(const DoorSettings& settings, CatalogueKind kind, uint16_t group,
                            uint16_t area, HandBackForm form) {
  const bool files = kind == CatalogueKind::FileAreas;
  std::string command = files ? settings.FileMenuName : settings.MessageMenuName;
  if (form == HandBackForm::GroupArea) command += (files ? " /FG=" : " /MG=") + Unsigned(group);
  command += (files ? " /F=" : " /M=") + Unsigned(area);
  // The size test matters: resize alone would pad a shorter command with NUL characters up to the
  // capacity.
  if (command.size() > kMenuDataCapacity) command.resize(kMenuDataCapacity);
  return command;
}

std::optional<HandBackForm> ParseHandBackForm(std::string_view value) {
  // Only the whole word counts once lowered: "Group-Area" matches, while "areas" or an empty value
  // gives nullopt.
  const std::string lower = AsciiLowerCase(std::string(value));
  if (lower == "group-area") return HandBackForm::GroupArea;
  if (lower == "area") return HandBackForm::AreaOnly;
  return std::nullopt;
}

void ReadHandBackForm(DoorContext& door) {
  // Set first, so that the unset and the unknown value can both simply leave it standing.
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

// The file name is appended to home as it stands, so home must already end in its separator.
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
  // Nothing is put between the two parts, so MenuPath must bring its own trailing separator.
  return paths.MenuPath + "VANTO-" + Unsigned(node) + ".MNU";
}

void HandBack(DoorContext& door, uint16_t group, uint16_t area) {
  const std::string path = NodeMenuPath(door.paths, door.NodeNumber);
  // Reading and building come before break checking goes off: a termination request up to there
  // ends the door with the menu still unchanged.
  std::vector<uint8_t> old_bytes = ReadFilePrefix(door.platform, kDoorFileErrors, path,
                                                  kNodeMenuBytes, OpenMode::ReadOnly);
  const std::string command =
      HandBackCommand(door.settings, door.Kind, group, area, door.handback_form);
  std::vector<uint8_t> records = RewriteMenuRecords(old_bytes, command);
  // From here on the door finishes by itself: a termination request that comes now
  // must not end it with a signal's status after the menu has been handed back.
  door.platform.DosSetBreakCheck(false);
  // The old menu whole after a failed replace, the caller's choice need not be lost
  // with it: record 2 goes where it lies.
  const MenuRewrite rewrite =
      RewriteNodeMenu(door.platform, path, records, InPlaceRewrite::Record2Cut);
  if (rewrite.outcome != MenuRewriteOutcome::Replaced) {
    const int error = rewrite.replace_error;
    const DosExtendedError& why = rewrite.why;
    const std::string program(kDoorFileErrors.program);
    const std::string host_path = FullHostPath(door.platform, path);
    // Without an in-place attempt there is only the replace error to report.
    if (!rewrite.in_place_tried) {
      // The menu itself refuses (made read-only during the call, a file system that
      // turned read-only): the choice is lost, and the sysop is told why.
      const std::string reason = ReasonOrDosError(error, why);
      FatalFileError(door.platform, kDoorFileErrors, error, path,
                     program + ": the hand-back cannot replace " + host_path + " as user " +
                         door.platform.HostUserName() + " (" + reason +
                         "): the caller's choice is lost");
    }
    const std::string reason = WhyDosCallFailed(door.platform, program, why);
    // Both attempts failed, so the message carries two causes: why for the replace, in_place_error
    // for the rewrite.
    if (rewrite.outcome == MenuRewriteOutcome::Failed) {
      FatalFileError(door.platform, kDoorFileErrors, error, path,
                     program + ": " + host_path + " is neither replaced, as " + reason +
                         ", nor rewritten in place: " + DosErrorText(rewrite.in_place_error));
    }
    // The command did reach the menu here, so this is only a notice and control goes on to the
    // marks below.
    door.platform.DosWriteStandardError(program + ": the hand-back rewrote " + host_path +
                                        " in place: " + reason);
  }
  door.call.HandedBack = command;
  // The classic key rules arm an ESC only from Idle and reset only Armed, so later keys leave this
  // mark in place.
  door.decoder.Escape = EscapeState::HandedBack;
  door.selection.RedrawNeeded = true;
}

}  // namespace vanto
