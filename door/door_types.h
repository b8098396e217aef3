// The door's run-long records: settings, colours, paths, the catalogue, the selection
// and decoder state. Plain structs; the operations take the run context by reference.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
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

// VANTO.COL line n replaces slot n.
struct ColourTable {
  uint8_t DescriptionFg = 15;
  uint8_t DescriptionBg = 0;
  uint8_t GroupSelectedFg = 15;
  uint8_t GroupSelectedBg = 4;
  uint8_t GroupNormalFg = 7;
  uint8_t GroupNormalBg = 0;
  uint8_t GroupInactiveFg = 8;
  uint8_t GroupInactiveBg = 0;
  uint8_t AreaSelectedFg = 15;
  uint8_t AreaSelectedBg = 4;
  uint8_t AreaNormalFg = 7;
  uint8_t AreaNormalBg = 0;
  uint8_t AreaInactiveFg = 8;
  uint8_t AreaInactiveBg = 0;
  uint8_t StatsFg = 8;
  uint8_t StatsBg = 0;
};

enum class CatalogueKind : uint8_t { FileAreas = 0, MessageAreas = 1 };
enum class ListFocus : uint8_t { AreaPane = 0, GroupPane = 1 };

inline constexpr size_t kMaxGroups = 255;
inline constexpr size_t kMaxAreas = 2048;

struct GroupEntry {
  uint16_t Number = 0;  // record number in the group file
  std::string Name;
};

struct AreaEntry {
  uint16_t Number = 0;             // record number in the area file
  std::array<uint8_t, 4> Groups{}; // first to fourth group number; 0 matches no group
  bool AllGroups = false;
  std::string Name;
};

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

// The parameter bytes of the longest key of today's terminals the decoder knows,
// "24;16" of ESC "[24;16~" (Ctrl-Alt-Shift-Meta F12).
inline constexpr size_t kMaxHeldKeyBytes = 5;

struct DecoderState {
  EscapeState Escape = EscapeState::Idle;
  bool CsiOpen = false;
  PageDigits Digits = PageDigits::None;
  bool LocalKeySeen = false;
  // Beside the classic notations, for the keys of today's terminals
  // (door/key_decoder.cpp): ESC "O" came, and only bytes held since; an
  // application-mode final letter, or a modifier and a function key's letter, may follow.
  bool Ss3Open = false;
  // ESC "[" came and no byte after it has reached the classic rules: only then may the
  // bytes that follow form such a key.
  bool CsiFresh = false;
  // A second ESC came while armed; it waits a pause for the "[" or "O" that would make
  // it the start of a key sent with Alt held, and is Esc Esc otherwise.
  bool EscapeHeld = false;
  // Bytes after ESC "[" or ESC "O" held back while they can still form such a key; the
  // classic rules have not seen them yet.
  std::array<uint8_t, kMaxHeldKeyBytes> Held{};
  uint8_t HeldCount = 0;
  // The BIOS timer when the last key byte came: a key under way waits for its next
  // byte only a short pause after it.
  uint32_t LastByteMs = 0;
  // Held bytes that formed no such key, and the byte that showed it: given back to
  // the classic rules one per key pass, from ReplayNext on.
  std::array<uint8_t, kMaxHeldKeyBytes + 1> Replay{};
  uint8_t ReplayCount = 0;
  uint8_t ReplayNext = 0;
  // The pause ended a key under way: once the given-back bytes are through, a "2" or a
  // "25" count the classic rules still hold is settled in a pass of its own.
  bool SettleAfterReplay = false;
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
  bool StatsIndexOpen = false;
  DosHandle StatsIndex = -1;
  DoorSettings settings;
  ColourTable colours;
  CallerState caller;
  Catalogue catalogue;
  SelectionState selection;
  DecoderState decoder;
  HandBackForm handback_form = HandBackForm::GroupArea;
  IdleWatch idle;
  bool PanelBlank = false;
  bool StatsShown = false;
  std::set<std::string> CutDescriptions;  // description files named as cut at their limit
  std::set<std::string> NamedDoorFiles;   // door files named as there but not usable
  CallRecord call;
};

}  // namespace vanto
