// Turns the key bytes of one pass into what the selection loop does: one of the eight
// moves, a hand-back, a sysop function key or nothing. The three notations (PC
// extended keys, ANSI cursor sequences, keypad digits) meet here; no I/O.
#pragma once

#include <cstdint>
#include <optional>

#include "door/door_types.h"
#include "door/selection_actions.h"

namespace vanto {

// PollKey's answer when neither side has a byte.
inline constexpr uint8_t kNoKey = 255;

enum class KeyEffect : uint8_t {
  None,
  Action,           // perform `action`
  HandBackSelected, // Enter on the area pane: the highlighted group and area
  HandBackCurrent,  // ESC ESC: the caller's current group and area
  ReadExtended,     // a NUL: the scan code follows at once
  SysopKey,         // the second byte of an extended key, for the sysop console
};

struct KeyOutcome {
  // A "2" held back inside an open sequence turned out to be a keypad key: its
  // LineDown runs before the effect of this byte.
  bool held_line_down = false;
  KeyEffect effect = KeyEffect::None;
  SelectionAction action = SelectionAction::Home;  // for KeyEffect::Action
  uint8_t scan_code = 0;                           // for KeyEffect::SysopKey
};

// One key byte: updates the sequence state, then looks the byte up in the key table.
// ESC state changes happen here; HandedBack is left to the hand-back itself.
KeyOutcome DecodeKey(DecoderState& decoder, ListFocus focus, uint8_t key);

// The second byte of an extended key (kNoKey when none came).
KeyOutcome DecodeExtendedKey(uint8_t scan_code);

}  // namespace vanto
