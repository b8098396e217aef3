// The door's run-long records: settings, colours, paths, the catalogue, the selection
// and decoder state. Plain structs; the operations take the run context by reference.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "records/ra_records.h"
#include "terminal/terminal.h"

namespace vanto {

struct SystemPaths {
  std::string RaDirectory;    // ends in "\"
  std::string HomeDirectory;  // ends in "\" or "/", or is empty
  std::string MenuPath;       // ends in "\"
  std::string FileBasePath;   // indexer only
};

// VANTO.CFG, in the order of its lines. No defaults: zero or empty until read.
struct DoorSettings {
  uint8_t GroupPaneX = 0;
  uint8_t GroupPaneY = 0;
  uint8_t AreaPaneX = 0;
  uint8_t AreaPaneY = 0;
  uint8_t GroupPaneRows = 0;
  uint8_t AreaPaneRows = 0;
  uint8_t DescriptionX = 0;
  uint8_t DescriptionY = 0;
  std::string FileMenuName;
  std::string MessageMenuName;
  uint8_t StatsX = 0;
  uint8_t StatsY = 0;
  std::string StatsTemplate;
  uint8_t StatsWidth = 0;
};

// A foreground and a background colour, PC numbers, for one kind of text.
struct ColourPair {
  uint8_t fg = 7;
  uint8_t bg = 0;
};
// A pane's lines: the highlight and the others while it holds the focus, every line
// while the other pane holds it.
struct PaneColours {
  ColourPair selected;
  ColourPair normal;
  ColourPair inactive;
};
// VANTO.COL's sixteen numbers, a foreground and a background for each kind of text in
// this order.
struct ColourTable {
  ColourPair description{15, 0};
  PaneColours groups{{15, 4}, {7, 0}, {8, 0}};
  PaneColours areas{{15, 4}, {7, 0}, {8, 0}};
  ColourPair stats{8, 0};
};

enum class CatalogueKind : uint8_t { FileAreas = 0, MessageAreas = 1 };
enum class ListFocus : uint8_t { AreaPane = 0, GroupPane = 1 };

inline constexpr size_t kMaxGroups = 255;
inline constexpr size_t kMaxAreas = 2048;

// A group's or an area's name: the CP437 bytes of the record's CountedString[40], held
// inline, so a catalogue of 2,048 areas makes no allocation of its own for each name.
inline constexpr size_t kEntryNameCapacity = 40;
struct EntryName {
  std::array<char, kEntryNameCapacity> Bytes{};
  uint8_t Length = 0;

  EntryName() = default;
  // Built from text wherever a name is given, as a string's would be; the first 40
  // bytes are kept, all a record's field holds.
  EntryName(std::string_view text)
      : Length(static_cast<uint8_t>(std::min(text.size(), kEntryNameCapacity))) {
    std::copy_n(text.data(), Length, Bytes.data());
  }
  EntryName(const std::string& text) : EntryName(std::string_view(text)) {}
  EntryName(const char* text) : EntryName(std::string_view(text)) {}
  std::string_view View() const { return {Bytes.data(), Length}; }
  operator std::string_view() const { return View(); }
  bool empty() const { return Length == 0; }
  size_t size() const { return Length; }
};

struct GroupEntry {
  uint16_t Number = 0;  // record number in the group file
  EntryName Name;
};

struct AreaEntry {
  uint16_t Number = 0;             // record number in the area file
  std::array<uint8_t, 4> Groups{}; // first to fourth group number; 0 matches no group
  bool AllGroups = false;
  EntryName Name;
};
// Entries stay this small: a name costs its record field's 40 bytes and a length.
static_assert(sizeof(GroupEntry) == 44 && sizeof(AreaEntry) == 48);

// Lists are 1-based in the rules; entry i lives at index i - 1.
struct Catalogue {
  std::vector<GroupEntry> GroupList;
  std::vector<AreaEntry> AreaList;
  std::vector<uint16_t> VisibleList;  // 1-based indices into AreaList
  uint16_t FilesRecordCount = 0;
};

struct SelectionState {
  ListFocus Focus = ListFocus::GroupPane;
  uint8_t SelectedGroup = 0;
  uint8_t GroupTop = 0;
  uint8_t GroupCount = 0;
  uint8_t SelectedArea = 0;
  uint16_t AreaTop = 0;
  uint16_t VisibleCount = 0;
  bool GroupChanged = false;
  bool GroupPaneDirty = false;
  bool RedrawNeeded = false;
};

enum class EscapeState : uint8_t { Idle = 0, Armed = 1, HandedBack = 2 };
enum class PageDigits : uint8_t { None = 0, Two = 1, TwoFive = 2 };

// The bytes a key of today's terminals can leave pending: the longest the decoder knows,
// ESC "[24;16~" (Ctrl-Alt-Shift-Meta F12) without its ESC.
inline constexpr size_t kMaxPendingKeyBytes = 7;

struct DecoderState {
  EscapeState Escape = EscapeState::Idle;
  bool CsiOpen = false;
  PageDigits Digits = PageDigits::None;
  // Bytes that came and have not reached the classic rules (door/key_decoder.cpp): the
  // start of a key of today's terminals after an ESC they have seen, a byte that
  // showed it was none, and the pause once it passed.
  std::array<uint8_t, kMaxPendingKeyBytes> Pending{};
  uint8_t PendingCount = 0;
  // The BIOS timer when the last byte came: what waits on the next byte waits only a
  // short pause after it.
  uint32_t LastByteMs = 0;
};

// The sysop's side of the local console.
struct SysopConsoleState {
  // A byte has come from the local keyboard at least once (or the run is local only):
  // the sysop's function keys act only once it is set. Never cleared.
  bool LocalKeySeen = false;
};

// How the node menu's second record names the choice: group and area (RA's own form),
// or the area alone, for hosts that take the group from the area's record.
enum class HandBackForm : uint8_t { GroupArea, AreaOnly };

// VANTO_IDLE_LIMIT: with no key for LimitMs the door hands back as ESC ESC does.
struct IdleWatch {
  uint32_t LimitMs = 0;    // 0: no limit
  uint32_t LastKeyMs = 0;  // the BIOS timer at the last key (or the loop's start)
  bool Warned = false;     // the BEL before the limit has gone out
};

// Type to find (VANTO_FIND): the text the caller is typing to find an entry of the
// focused pane, and where that pane's highlight stood when the search began, so that
// Backspace takes the highlight back with the character.
struct FindState {
  bool Enabled = false;
  std::string Text;            // CP437 as typed; empty while no search is under way
  uint32_t LastKeyMs = 0;      // the BIOS timer at the search's last key
  uint8_t OriginSelected = 0;  // the focused pane's highlight and top before the search
  uint16_t OriginTop = 0;
  bool Stepped = false;        // the search asked for the coming redraw pass
  bool LineShown = false;      // the text stands in the statistics line's place
};

// How the call is ending, as the door's ways out record it for the call log (VANTO_LOG).
enum class CallEnding : uint8_t { Running, Enter, EscEsc, IdleLimit, CarrierLost, StartUpStopped };
struct CallRecord {
  uint32_t StartMs = 0;  // the BIOS timer when the door started
  CallEnding Ending = CallEnding::Running;
  std::string StopMessage;  // the failed start-up test's message
  // A failed start-up or a fatal file error: the lines after its message that say why
  // (file, cause, user), joined by "; " and without the program's name.
  std::string Cause;
  std::string ErrorFile;    // a fatal file error: the file its report names
  std::string HandedBack;   // the command written into the node menu's second record
};

// Everything the door settles at start-up and keeps for the run.
struct DoorContext {
  explicit DoorContext(Platform& p) : platform(p), term{p} {}
  Platform& platform;
  Terminal term;
  SystemPaths paths;
  uint16_t NodeNumber = 0;
  // How far start-up got, for one that fails: the node menu is named (CONFIG.RA and the
  // node number read); VANTO.CFG is read, so the hand-back's menu names are known.
  bool NodeMenuKnown = false;
  bool SettingsRead = false;
  CatalogueKind Kind = CatalogueKind::FileAreas;
  std::optional<uint8_t> SerialPort;  // none in local operation
  uint16_t LineSpeed = 9600;
  bool DescriptionsEnabled = false;
  DosHandle ConsoleDevice = -1;  // CON, open for the whole run
  DosHandle StatsIndex = -1;  // VANTO.IDX while the statistics line shows it, else -1
  DoorSettings settings;
  ColourTable colours;
  CallerState caller;
  Catalogue catalogue;
  SelectionState selection;
  DecoderState decoder;
  SysopConsoleState sysop;
  HandBackForm handback_form = HandBackForm::GroupArea;
  IdleWatch idle;
  FindState find;
  bool PanelBlank = false;
  bool StatsShown = false;
  std::set<std::string> CutDescriptions;  // description files named as cut at their limit
  std::set<std::string> NamedDoorFiles;   // door files named as there but not usable
  CallRecord call;
};

// Whether the statistics line has VANTO.IDX to read.
inline bool StatsIndexOpen(const DoorContext& door) { return door.StatsIndex >= 0; }

}  // namespace vanto
