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
  KeyEffect effect = KeyEffect::None;
  SelectionAction action = SelectionAction::Home;  // for KeyEffect::Action
  uint8_t scan_code = 0;                           // for KeyEffect::SysopKey
};

// One key byte as PollKey gave it. Right after ESC "[" or ESC "O", a byte that
// continues or completes a key of today's terminals is held or completes it; any other
// byte goes through the classic rules, after the bytes held before it (the first of
// them at once, the rest by DecodeReplayedKey), and that sequence is classic to its
// end. A second ESC while armed is held: "[" or "O" after it begins a key (Alt held),
// anything else makes it Esc Esc. ESC state changes happen here; HandedBack is left to
// the hand-back itself.
KeyOutcome DecodeKey(DecoderState& decoder, ListFocus focus, uint8_t key);

// True while given-back bytes wait for their key passes; such a pass takes the next
// one instead of polling, and does not wait for input.
bool ReplayPending(const DecoderState& decoder);

// True while something waits on the next byte: a key of today's terminals under way
// (ESC "[" or ESC "O" and any bytes held after it), a second ESC, or a "2" or "25"
// count the classic rules hold.
bool KeyUnderWay(const DecoderState& decoder);

// How long the next wait may last before the key under way has waited its pause
// (kWaitWithoutLimit when none is under way). now_ms is the BIOS timer.
uint32_t KeyPauseLeft(const DecoderState& decoder, uint32_t now_ms);

// At a key pass that found no byte: once the pause has passed, the held bytes (or the
// held second ESC, Esc Esc) go to the classic rules as they stand, and then a held "2"
// acts as Down and a "25" count is dropped, each in a given-back pass. True when it gave
// them up.
bool EndKeyAfterPause(DecoderState& decoder, uint32_t now_ms);

// The next given-back byte, through the classic rules, or the settling after a pause.
KeyOutcome DecodeReplayedKey(DecoderState& decoder, ListFocus focus);

// The second byte of an extended key (kNoKey when none came).
KeyOutcome DecodeExtendedKey(uint8_t scan_code);

}  // namespace vanto
