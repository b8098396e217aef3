// The sysop's side of the hand-back: RA's menu directory found as the door finds it,
// the node menus written there, and the checks of every menu the door needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "records/menu_records.h"

namespace vanto {

// RA's menu directory from CONFIG.RA in the directory that RA names, read as the door
// reads it.
struct MenuDirectory {
  std::string path;  // ending in "\"; empty when it could not be found
  std::string text;  // as CONFIG.RA holds it
  // What went wrong: the lines for standard error, each beginning with the program's
  // name.
  std::vector<std::string> problem;
};
MenuDirectory FindMenuDirectory(Platform& platform, std::string_view program);

// A DOS path, followed by the host path it leads to where the two differ by more than
// the separators: "C:\RA\MENUS (/srv/dos/c/RA/MENUS)".
std::string Named(Platform& platform, const std::string& path);

// Whether the program's user can make a file in the menu directory, as the hand-back's
// replace does: a temporary file made there and removed again at once.
struct MenuDirectoryCheck {
  bool exists = false;     // the directory is there
  bool can_make = false;   // a file can be made in it
  bool full = false;       // its disk has no room left, so the file could not be written
  DosExtendedError why;    // when not
};
MenuDirectoryCheck CheckMenuDirectory(Platform& platform, const std::string& menu_path);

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
  DosExtendedError why;    // for Failed: what the host knows of it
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
  DosExtendedError why;    // Missing, ReadOnly, Unreadable: why the door's open failed
  uint32_t size = 0;       // bytes, for TooShort
  MenuItem second;         // record 2, when the file holds it
  std::string found_name;  // the file's own name, for OtherSpelling
};
// A node menu: present, writable, two records, the second running by itself.
MenuCheck CheckNodeMenu(Platform& platform, const std::string& path, bool lower_case);
// A menu the hand-back sends the caller to: present (as the door tests it) and, for a
// lower-case host, spelt in lower case.
MenuCheck CheckTargetMenu(Platform& platform, const std::string& path, bool lower_case);

}  // namespace vanto
