#include "door/selection_loop.h"

#include <algorithm>

#include "door/catalogue.h"
#include "door/find_keys.h"
#include "door/hand_back.h"
#include "door/idle_limit.h"
#include "door/key_decoder.h"
#include "door/panes.h"
#include "door/selection_actions.h"
#include "door/status_bar.h"
#include "terminal/console_utilities.h"
#include "terminal/fossil_requests.h"
#include "terminal/terminal_output.h"

namespace vanto {
namespace {

void RedrawPass(DoorContext& door) {
  SelectionState& state = door.selection;
  if (state.GroupChanged) {
    RebuildForGroupChange(door);
    // A group move and a focus move in one pass (ESC [ 2 C) decide the focus on the
    // old group's list; the area pane must not keep the focus over an empty one.
    if (state.Focus == ListFocus::AreaPane && state.VisibleCount == 0) {
      state.Focus = ListFocus::GroupPane;
      state.GroupPaneDirty = true;
    }
  }
  if (state.GroupPaneDirty) {
    DrawGroupPane(door);
    state.GroupPaneDirty = false;
  }
  DrawAreaPane(door);
  DrawFindLine(door);
  state.RedrawNeeded = false;
  state.GroupChanged = false;
}

void HandBackSelected(DoorContext& door) {
  const GroupEntry* group = SelectedGroupEntry(door);
  const AreaEntry* area = SelectedAreaEntry(door);
  // The area pane holds the focus only over a non-empty list; nothing to hand back
  // otherwise.
  if (!group || !area) return;
  door.call.Ending = CallEnding::Enter;
  HandBack(door, group->Number, area->Number);
}

void HandBackCurrent(DoorContext& door, CallEnding how) {
  const CallerState& caller = door.caller;
  door.call.Ending = how;
  if (door.Kind == CatalogueKind::FileAreas)
    HandBack(door, caller.FileGroup, caller.FileArea);
  else
    HandBack(door, caller.MessageGroup, caller.MessageArea);
}

void Apply(DoorContext& door, const KeyOutcome& outcome) {
  // Any key that acts ends a search the caller was typing.
  if (outcome.effect != KeyEffect::None && outcome.effect != KeyEffect::ReadExtended)
    EndFind(door);
  switch (outcome.effect) {
    case KeyEffect::None:
    case KeyEffect::ReadExtended:
      break;
    case KeyEffect::Action:
      PerformAction(door.selection, outcome.action, RowsOf(door.settings));
      break;
    case KeyEffect::HandBackSelected:
      HandBackSelected(door);
      break;
    case KeyEffect::HandBackCurrent:
      HandBackCurrent(door, CallEnding::EscEsc);
      break;
    case KeyEffect::SysopKey:
      HandleSysopKey(door, outcome.scan_code);
      break;
  }
}

// The sysop's idle limit: one BEL to warn the caller, then the hand-back of ESC ESC.
void WatchIdle(DoorContext& door, bool key_seen) {
  switch (CheckIdle(door, key_seen)) {
    case IdleEvent::None:
      break;
    case IdleEvent::Warn:
      TermBellForCaller(door.term);
      break;
    case IdleEvent::LimitReached:
      HandBackCurrent(door, CallEnding::IdleLimit);
      break;
  }
}

// An extended key's scan code is read at once, the same way as its NUL; no time-slice
// release or carrier test in between, and no waiting.
void HandleExtendedKey(DoorContext& door) {
  uint8_t scan_code = PollKey(door);
  if (!CallerInUse(door.term)) door.sysop.LocalKeySeen = true;
  Apply(door, DecodeExtendedKey(scan_code));
}

void KeyPass(DoorContext& door) {
  Terminal& term = door.term;
  DecoderState& decoder = door.decoder;
  // Bytes the decoder holds that can act without another have arrived already: the
  // pass that takes them neither polls nor waits. A key under way waits a short pause.
  const bool wants_byte = KeyWantsByte(decoder);
  ReleaseTimeSlice(term,
                   wants_byte ? std::min({IdleWaitLimit(door),
                                          KeyPauseLeft(decoder, door.platform.BiosTimerMs()),
                                          FindPauseLeft(door)})
                              : 0,
                   !wants_byte);
  if (CallerInUse(term) && !FossilCarrier(term)) {
    door.call.Ending = CallEnding::CarrierLost;
    CarrierLossStop(term);
  }
  uint8_t key = kNoKey;
  if (wants_byte) {
    key = PollKey(door);
    WatchIdle(door, key != kNoKey);
    if (decoder.Escape == EscapeState::HandedBack) return;  // the idle limit
    if (key == kNoKey) EndFindAfterPause(door);
  }
  // A byte typed while no key's sequence is open may be the search's.
  const bool typed_alone = key != kNoKey && !FindSequenceOpen(decoder);
  const KeyOutcome outcome =
      DecodeKeyPass(decoder, door.selection.Focus, key, door.platform.BiosTimerMs());
  if (typed_alone && TypeToFind(door, key, typed_alone, outcome)) return;
  if (outcome.held_line_down)
    PerformAction(door.selection, SelectionAction::LineDown, RowsOf(door.settings));
  if (outcome.effect == KeyEffect::ReadExtended)
    HandleExtendedKey(door);
  else
    Apply(door, outcome);
}

}  // namespace

uint8_t PollKey(DoorContext& door) {
  Terminal& term = door.term;
  uint8_t key = kNoKey;
  if (CallerInUse(term) && FossilDataReady(term)) key = FossilReceiveChar(term);
  if (door.platform.KeyboardKeyWaiting()) {
    key = door.platform.KeyboardReadKey();
    door.sysop.LocalKeySeen = true;
  }
  return key;
}

void RunSelectionLoop(DoorContext& door) {
  StartIdleWatch(door);
  door.selection.GroupPaneDirty = true;
  for (;;) {
    RedrawPass(door);
    // RedrawNeeded is clear at the start of every key pass; the pass that sets it ends
    // the key loop.
    while (!door.selection.RedrawNeeded) KeyPass(door);
    if (door.decoder.Escape == EscapeState::HandedBack) return;
  }
}

}  // namespace vanto
