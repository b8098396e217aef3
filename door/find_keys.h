// Type to find, as the selection loop meets it (VANTO_FIND=1): letters and the other
// characters of names typed alone build a search text, and the focused pane's highlight
// moves to the entry it finds; Backspace takes a character back; a pause or any key
// that acts ends the search. The text is shown in the statistics line's place while the
// search lasts. Off, none of this does anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/door_types.h"
#include "door/key_decoder.h"

namespace vanto {

// VANTO_FIND's value: on for "1", off when unset, empty or "0"; nothing for any other.
std::optional<bool> ParseFindSetting(const std::optional<std::string>& value);

// Reads VANTO_FIND at start-up; an unknown value is named on standard error and leaves
// the search off.
void ReadFindSetting(DoorContext& door);

// True while the decoder holds a sequence open (ESC "[", ESC "O", bytes held or given
// back, a digit count): a byte that comes then belongs to it, not to a search.
bool FindSequenceOpen(const DecoderState& decoder);

// A key byte after the decoder has seen it: typed_alone when no sequence was open
// before it. A search character or Backspace that the decoder found no meaning for is
// the search's: the highlight moves and the text changes, or, when the text would find
// nothing, the caller's bell rings and nothing else changes. True when the byte was
// the search's, which then asks for the redraw it needs.
bool TypeToFind(DoorContext& door, uint8_t key, bool typed_alone, const KeyOutcome& outcome);

// Ends a search under way (a key acted): the next character begins a new one. A
// redraw clears the text when it is shown.
void EndFind(DoorContext& door);

// How long the next wait may last before the search's pause has passed.
uint32_t FindPauseLeft(const DoorContext& door);
// At a key pass that found no key: once the pause has passed, the search ends.
void EndFindAfterPause(DoorContext& door);

// The end of a redraw pass: the search text in the statistics line's place while a
// search is under way, else that place given back (the statistics line where it is
// drawn, blanks otherwise). A redraw the search did not ask for ends it: a key acted.
void DrawFindLine(DoorContext& door);

}  // namespace vanto
