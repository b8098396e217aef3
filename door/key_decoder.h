// Turns the key bytes of one pass into what the selection loop does: one of the eight
// moves, a hand-back, a sysop function key or nothing. The three classic notations (PC
// extended keys, ANSI cursor sequences with their "25" count, keypad digits) meet here,
// and beside them the keys that today's terminal programs send (VT220, xterm, rxvt,
// BBS terminals); no I/O.
#pragma once

#include <cstdint>

#include "door/door_types.h"
#include "door/selection_actions.h"

namespace vanto {

// PollKey's answer when neither side has a byte.
inline constexpr uint8_t kNoKey = 255;

// How long a key of today's terminals under way waits for its next byte. A terminal
// sends a key's bytes in one write, so they come together, or a network round trip or
// a slow modem's frame apart; a quarter of a second covers both, and is still short
// enough that bytes that formed no such key (ESC "[6" typed by hand) act promptly.
inline constexpr uint32_t kKeyPauseMs = 250;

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

// Whether the next key pass needs a byte: nothing is pending, or what is pending (the
// start of a key of today's terminals, a second ESC, a "2" or "25" count) waits for
// its next byte or the pause. Otherwise the pass acts on what is pending, without
// polling or waiting.
bool KeyWantsByte(const DecoderState& decoder);

// How long that pass may wait for its byte: the rest of the pause while something waits
// on the next byte (0 once it has passed), kWaitWithoutLimit while nothing does. now_ms
// is the BIOS timer.
uint32_t KeyPauseLeft(const DecoderState& decoder, uint32_t now_ms);

// One key pass: the byte polled (kNoKey when none came or none was wanted) joins the
// pending bytes, and their front is matched. A whole key of today's terminals acts; the
// start of one waits; anything else, or the start of one once the pause has passed
// without a byte, hands one byte to the classic rules (the sequence-state update, then
// the key table), and those rules keep the rest of that sequence. ESC state changes
// happen here; HandedBack is left to the hand-back itself.
KeyOutcome DecodeKeyPass(DecoderState& decoder, ListFocus focus, uint8_t key, uint32_t now_ms);

// The second byte of an extended key (kNoKey when none came).
KeyOutcome DecodeExtendedKey(uint8_t scan_code);

}  // namespace vanto
