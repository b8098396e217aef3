// The hand-back to RA: the node's menu file gets, in its second record, a command that
// sends the caller to the chosen (or the current) group and area.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_types.h"
#include "records/menu_records.h"

namespace vanto {

// "FILEMENU /FG=3 /F=17" or "MSGMENU /MG=3 /M=17"; in the area-only form "FILEMENU /F=17"
// or "MSGMENU /M=17". Cut to the 135 characters the command field holds.
std::string HandBackCommand(const DoorSettings& settings, CatalogueKind kind, uint16_t group,
                            uint16_t area, HandBackForm form = HandBackForm::GroupArea);
// The form a VANTO_HANDBACK value names: "group-area" or "area", in any case; nullopt
// for anything else.
std::optional<HandBackForm> ParseHandBackForm(std::string_view value);
// Settles door.handback_form from VANTO_HANDBACK. Unset gives the group-and-area form;
// an unknown value gives it too, with a line on standard error that names the value.
void ReadHandBackForm(DoorContext& door);
// The menu the hand-back names for the kind: VANTO.CFG's file or message menu.
const std::string& MenuNameOf(const DoorSettings& settings, CatalogueKind kind);
// For a line on standard error: "the file menu's name, line 9 of /srv/door/VANTO.CFG,
// is empty" (line 10 for the message menu).
std::string EmptyMenuNameText(Platform& platform, const std::string& home, CatalogueKind kind);
// This caller's own area from CallerState, as ESC ESC hands it back.
void HandBackOwnArea(DoorContext& door);

// MenuPath + "VANTO-<node>.MNU".
std::string NodeMenuPath(const SystemPaths& paths, uint16_t node);

// Rewrites the menu file, then marks the loop HandedBack and asks it to end. The file is
// replaced whole, so a failure leaves the old menu intact. When the replace cannot make,
// write or rename its temporary file, record 2 is rewritten in place instead, with a
// line on standard error; a failure of that too ends the door with a fatal file error.
void HandBack(DoorContext& door, uint16_t group, uint16_t area);

}  // namespace vanto
