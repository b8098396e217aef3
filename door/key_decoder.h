// Turns the key bytes of one pass into what the selection loop does: one of the eight
// moves, a hand-back, a sysop function key or nothing. The three classic notations (PC
// extended keys, ANSI cursor sequences with their "25" count, keypad digits) meet here,
// and beside them the cursor keys that today's terminal programs send (VT220, xterm,
// rxvt, BBS terminals); no I/O.
#pragma once

#include <cstdint>
#include <optional>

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
  // The byte completed a key of today's terminals (ESC "[5~", ESC "OA", ...): its
  // bytes after the introducer never reached the classic rules.
  bool terminal_key = false;
  KeyEffect effect = KeyEffect::None;
  SelectionAction action = SelectionAction::Home;  // for KeyEffect::Action
  uint8_t scan_code = 0;                           // for KeyEffect::SysopKey
};

// One key byte as PollKey gave it. Inside an open sequence a byte that continues or
// completes a key of today's terminals is held or completes it; any other byte goes
// through the classic rules, after the bytes held before it (the first of them at
// once, the rest by DecodeReplayedKey). ESC state changes happen here; HandedBack is
// left to the hand-back itself.
KeyOutcome DecodeKey(DecoderState& decoder, ListFocus focus, uint8_t key);

// True while given-back bytes wait for their key passes; such a pass takes the next
// one instead of polling, and does not wait for input.
bool ReplayPending(const DecoderState& decoder);

// True while a key of today's terminals is under way: bytes held after ESC "[", or
// ESC "O" and any bytes after it.
bool KeyUnderWay(const DecoderState& decoder);

// How long the next wait may last before the key under way has waited its pause
// (kWaitWithoutLimit when none is under way). now_ms is the BIOS timer.
uint32_t KeyPauseLeft(const DecoderState& decoder, uint32_t now_ms);

// At a key pass that found no byte: once the pause has passed, the held bytes go to
// the classic rules as they stand, as if the key pass had ended there. True when it
// gave them up.
bool EndKeyAfterPause(DecoderState& decoder, uint32_t now_ms);

// The next given-back byte, through the classic rules.
KeyOutcome DecodeReplayedKey(DecoderState& decoder, ListFocus focus);

// The classic rules alone for one byte: the sequence-state update, then the key table.
KeyOutcome DecodeClassicKey(DecoderState& decoder, ListFocus focus, uint8_t key);

// The second byte of an extended key (kNoKey when none came).
KeyOutcome DecodeExtendedKey(uint8_t scan_code);

}  // namespace vanto
