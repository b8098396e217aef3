/*
 * Replaces the area command that an earlier run left in record 2 of the node menu.
 * ForgetPreviousPick reads the menu and goes on only when HasAreaSwitch finds a switch in that
 * record. The new command comes from OwnAreaCommand, or from WithoutAreaSwitches when the caller's
 * own area cannot be told. RewriteNodeMenu then writes the records, and its outcome decides the
 * message and whether door.call.HandedBack is set.
 */
#include "door/failed_start.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "door/hand_back.h"
#include "door/node_menu_rewrite.h"
#include "door/text_fields.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "records/menu_records.h"
#include "records/ra_records.h"

namespace vanto {
namespace {

// A node menu is a few records; one larger than this is rewritten in place.
constexpr uint32_t kWholeMenuLimit = 64 * 1024;

// Goes from blank to blank. Two blanks in a row give an empty word, which is no switch, and a last
// word without a blank after it ends at the command's size, which stops the loop.
bool HasAreaSwitch(std::string_view command) {
  size_t at = 0;
  while (at < command.size()) {
    const size_t end = std::min(command.find(' ', at), command.size());
    if (IsAreaSwitch(command.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

// This caller's area as ESC ESC would hand it back, when the door knows both the menu
// name (VANTO.CFG) and the caller's state (EXITINFO.BBS, read whole); else why not.
struct OwnArea {
  // Empty exactly when why_not holds the reason, which ends up in the message.
  std::optional<std::string> command;
  std::string why_not;
};

OwnArea OwnAreaCommand(DoorContext& door) {
  // This test comes first because the menu names stay empty until VANTO.CFG is read; the next test
  // would then give the wrong reason.
  if (!door.SettingsRead) return {std::nullopt, "the door stopped before it read VANTO.CFG"};
  if (MenuNameOf(door.settings, door.Kind).empty()) {
    return {std::nullopt, EmptyMenuNameText(door.platform, door.paths.HomeDirectory, door.Kind)};
  }
  std::vector<uint8_t> bytes;
  const int error = TryReadFilePrefix(door.platform, "EXITINFO.BBS", kExitInfoSize, bytes);
  if (error != dos::kOk) {
    return {std::nullopt, "EXITINFO.BBS cannot be read: " + DosErrorText(error)};
  }
  // A shorter file can be read without an error, so its size is tested before DecodeExitInfo gets
  // the bytes. Only the record's size is asked for, so extra bytes at the end of a longer file do
  // not matter.
  if (bytes.size() != kExitInfoSize) {
    return {std::nullopt, "EXITINFO.BBS holds " + std::to_string(bytes.size()) +
                              " bytes, fewer than its record's " + std::to_string(kExitInfoSize)};
  }
  // Decoded into a local record, so the result does not depend on whether start-up got as far as
  // filling door.caller.
  const CallerState caller = DecodeExitInfo(bytes);
  const bool files = door.Kind == CatalogueKind::FileAreas;
  return {HandBackCommand(door.settings, door.Kind, files ? caller.FileGroup : caller.MessageGroup,
                          files ? caller.FileArea : caller.MessageArea, door.handback_form),
          {}};
}

}  // namespace

// Only the start of the word counts: "/FG=" with no number after it is a switch too, while "/FG 3"
// is not, as the equals sign must follow directly.
bool IsAreaSwitch(std::string_view word) {
  const std::string lower = AsciiLowerCase(std::string(word));
  for (std::string_view prefix : {"/fg=", "/f=", "/mg=", "/m="}) {
    if (lower.starts_with(prefix)) return true;
  }
  return false;
}

// Each round takes a run of blanks with the word after it and keeps or drops both together. "FILES
// /FG=3 /F=12 /N" keeps "FILES", drops " /FG=3" and " /F=12", keeps " /N" and gives "FILES /N".
// Blanks at the end form a round with an empty word and are kept.
std::string WithoutAreaSwitches(std::string_view command) {
  std::string kept;
  size_t at = 0;
  while (at < command.size()) {
    const size_t word = std::min(command.find_first_not_of(' ', at), command.size());
    const size_t end = std::min(command.find(' ', word), command.size());
    if (!IsAreaSwitch(command.substr(word, end - word))) kept += command.substr(at, end - at);
    at = end;
  }
  return kept;
}

void ForgetPreviousPick(DoorContext& door, std::string_view happened) {
  if (!door.NodeMenuKnown) return;
  Platform& platform = door.platform;
  const std::string path = NodeMenuPath(door.paths, door.NodeNumber);
  // The start-up test of the node menu: it must open for writing.
  if (!FileExists(platform, path)) return;
  std::vector<uint8_t> bytes;
  // One byte more than the limit is asked for, so that a file over 65536 bytes can be told from
  // one of exactly that size.
  const int read_error = TryReadFilePrefix(platform, path, kWholeMenuLimit + 1, bytes);
  if (read_error != dos::kOk) {
    platform.DosWriteStandardError(std::string(kDoorFileErrors.program) + ": " + std::string(happened) + ", and " +
                                   FullHostPath(platform, path) + " cannot be read (" +
                                   DosErrorText(read_error) +
                                   "): its record 2 may still name the previous pick");
    return;
  }
  // A file without a whole record 2 holds no pick of the door's.
  if (bytes.size() < kNodeMenuBytes) return;
  const std::span<const uint8_t> old_second(bytes.data() + kMenuRecordSize, kMenuRecordSize);
  const MenuItem old_item = DecodeMenuItem(old_second);
  if (!HasAreaSwitch(old_item.Data)) return;

  const OwnArea own = OwnAreaCommand(door);
  const std::optional<std::string>& own_area = own.command;
  const std::string command = own_area ? *own_area : WithoutAreaSwitches(old_item.Data);
  std::vector<uint8_t> records = RewriteMenuRecords(bytes, command);
  // Taking switches out changes the data alone; the hand-back form is a hand-back.
  if (!own_area) records[kMenuRecordSize + kMenuTypeOffset] = old_item.Type;
  // The copy overwrites the start of bytes without resizing it, so whatever was read after the
  // rewritten records stays in place.
  std::copy(records.begin(), records.end(), bytes.begin());

  const std::string program(kDoorFileErrors.program);
  const std::string host_path = FullHostPath(platform, path);
  std::string done = program + ": " + std::string(happened) + ", so record 2 of " + host_path +
                     " no longer names the previous pick, \"" + old_item.Data + "\", but ";
  done += own_area ? "this caller's own area, as ESC ESC would: \"" + command + "\""
                   : "\"" + command + "\", without its area switches (not this caller's own "
                     "area: " + own.why_not + ")";

  // Returns nothing, so that each failure below can report and leave in a single return statement.
  auto still_names = [&](const std::string& why) {
    platform.DosWriteStandardError(program + ": " + std::string(happened) + ", and record 2 of " +
                                   host_path + " still names the previous pick, \"" +
                                   old_item.Data + "\": " + why);
  };
  // Past the limit, bytes holds only the beginning of the file, and a replacement made from it
  // would lose the rest.
  const bool whole = bytes.size() <= kWholeMenuLimit;
  const MenuRewrite rewrite = RewriteNodeMenu(platform, path, bytes, InPlaceRewrite::Record2, whole);
  if (rewrite.outcome == MenuRewriteOutcome::Replaced) {
    platform.DosWriteStandardError(done);
    door.call.HandedBack = command;
    return;
  }
  // Without an attempt in place, the error of the replacement is the whole reason. Otherwise the
  // messages below give both: why the file was not replaced, and how the rewrite in place went.
  if (!rewrite.in_place_tried) return still_names(DosErrorText(rewrite.replace_error));
  const std::string reason =
      whole ? WhyDosCallFailed(platform, program, rewrite.why) : "larger than a node menu";
  if (rewrite.outcome == MenuRewriteOutcome::Failed) {
    return still_names("neither replaced, as " + reason + ", nor rewritten in place: " +
                       DosErrorText(rewrite.in_place_error));
  }
  platform.DosWriteStandardError(done + " (rewritten in place: " + reason + ")");
  // Set only after a successful write, here and after a replacement, so the call record does not
  // name a command that the menu did not get.
  door.call.HandedBack = command;
}

}  // namespace vanto
