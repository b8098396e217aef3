// The sysop's side of the hand-back: RA's menu directory found as the door finds it,
// the node menus written there, and the checks of every menu the door needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "records/menu_records.h"

namespace vanto {

// RA's menu directory from CONFIG.RA in the directory that RA names, ending in "\".
struct MenuDirectory {
  std::string path;        // empty when it could not be found
  std::string problem;     // what went wrong, for a message
};
MenuDirectory FindMenuDirectory(Platform& platform);

// MenuPath + "VANTO-<node>.MNU", or "vanto-<node>.mnu" for hosts that look for menu
// files in lower case.
std::string NodeMenuFile(const std::string& menu_path, uint16_t node, bool lower_case);

enum class MenuWriteOutcome : uint8_t {
  Written,
  Kept,           // it exists (in any spelling) and force is not set
  OtherSpelling,  // lower case wanted, and the file to replace is spelt otherwise
  Failed,
};
struct MenuWrite {
  MenuWriteOutcome outcome = MenuWriteOutcome::Failed;
  int error = dos::kOk;    // for Failed
  std::string found_name;  // for OtherSpelling
};
// Writes the node menu whole (a temporary file renamed over the old one). An existing
// file, in any spelling, is kept unless force is set.
MenuWrite WriteNodeMenu(Platform& platform, const std::string& path, std::string_view back_menu,
                        bool force, bool lower_case);

enum class MenuState : uint8_t {
  Ready,           // the door can hand back through it
  Missing,
  ReadOnly,        // present, but the door opens it for writing too and counts it missing
  Unreadable,
  TooShort,        // fewer than two whole records
  NotSelfRunning,  // record 2's hot key is not the one byte 01h
  OtherSpelling,   // lower-case wanted, found under another spelling
};
struct MenuCheck {
  MenuState state = MenuState::Missing;
  int error = dos::kOk;    // for Unreadable
  uint32_t size = 0;       // bytes, for TooShort
  MenuItem second;         // record 2, when the file holds it
  std::string found_name;  // the file's own name, for OtherSpelling
};
// A node menu: present, writable, two records, the second running by itself.
MenuCheck CheckNodeMenu(Platform& platform, const std::string& path, bool lower_case);
// A menu the hand-back sends the caller to: present (as the door tests it) and, for a
// lower-case host, spelt in lower case.
MenuCheck CheckTargetMenu(Platform& platform, const std::string& path, bool lower_case);

// What a DOS error number means, for messages: "access denied (DOS error 5)".
std::string DosErrorText(int error);

}  // namespace vanto
