#include "door/key_decoder.h"

#include "door/sysop_console.h"

namespace vanto {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kCsiIntroducer = '[';

// The bytes that may continue an open cursor sequence.
bool ContinuesSequence(uint8_t key) {
  switch (key) {
    case '2': case '5': case 'A': case 'B': case 'C': case 'D': case 'H': case 'K':
      return true;
    default:
      return false;
  }
}

KeyOutcome Act(KeyOutcome outcome, SelectionAction action) {
  outcome.effect = KeyEffect::Action;
  outcome.action = action;
  return outcome;
}

// The sequence-state update that runs before a byte is looked up.
bool UpdateSequenceState(DecoderState& decoder, uint8_t key) {
  bool held_line_down = false;
  if (decoder.Escape == EscapeState::Armed && key != kEscape && key != kCsiIntroducer)
    decoder.Escape = EscapeState::Idle;
  if (decoder.CsiOpen && !ContinuesSequence(key)) decoder.CsiOpen = false;
  // A "25" count is pending only until the byte right after it: anything but the final
  // "A" or "B" drops it, so a later single-line sequence never pages by surprise.
  if (decoder.Digits == PageDigits::TwoFive && key != 'A' && key != 'B')
    decoder.Digits = PageDigits::None;
  if (decoder.Digits == PageDigits::Two) {
    if (key == '5')
      decoder.Digits = PageDigits::TwoFive;
    else
      held_line_down = true;
  }
  if (decoder.CsiOpen && key == '2')
    decoder.Digits = PageDigits::Two;
  else if (decoder.Digits != PageDigits::TwoFive)
    decoder.Digits = PageDigits::None;
  return held_line_down;
}

// "A" and "B" close a sequence and page when a "25" count stands before them.
KeyOutcome FinalUpOrDown(DecoderState& decoder, KeyOutcome outcome, bool up) {
  decoder.CsiOpen = false;
  if (decoder.Digits == PageDigits::TwoFive) {
    decoder.Digits = PageDigits::None;
    return Act(outcome, up ? SelectionAction::PageUp : SelectionAction::PageDown);
  }
  return Act(outcome, up ? SelectionAction::LineUp : SelectionAction::LineDown);
}

KeyOutcome Final(DecoderState& decoder, KeyOutcome outcome, SelectionAction action) {
  decoder.CsiOpen = false;
  return Act(outcome, action);
}

}  // namespace

KeyOutcome DecodeKey(DecoderState& decoder, ListFocus focus, uint8_t key) {
  KeyOutcome outcome;
  if (key == kNoKey) return outcome;
  outcome.held_line_down = UpdateSequenceState(decoder, key);

  switch (key) {
    case 0:
      outcome.effect = KeyEffect::ReadExtended;
      return outcome;
    case kEnter:
      if (focus == ListFocus::GroupPane) return Act(outcome, SelectionAction::FocusAreaPane);
      outcome.effect = KeyEffect::HandBackSelected;
      return outcome;
    case kEscape:
      // An ESC that hands back does not arm again.
      if (decoder.Escape == EscapeState::Armed) {
        outcome.effect = KeyEffect::HandBackCurrent;
        return outcome;
      }
      if (decoder.Escape == EscapeState::Idle) decoder.Escape = EscapeState::Armed;
      return outcome;
    case kCsiIntroducer:
      if (decoder.Escape == EscapeState::Armed) {
        decoder.Escape = EscapeState::Idle;
        decoder.CsiOpen = true;
      }
      return outcome;
    // The numeric keypad: 7 8 9 / 4 5 6 / 1 2 3; "5" and "0" do nothing.
    case '1': return Act(outcome, SelectionAction::End);
    case '2':
      if (decoder.Digits == PageDigits::None) return Act(outcome, SelectionAction::LineDown);
      return outcome;
    case '3': return Act(outcome, SelectionAction::PageDown);
    case '4': return Act(outcome, SelectionAction::FocusGroupPane);
    case '6': return Act(outcome, SelectionAction::FocusAreaPane);
    case '7': return Act(outcome, SelectionAction::Home);
    case '8': return Act(outcome, SelectionAction::LineUp);
    case '9': return Act(outcome, SelectionAction::PageUp);
    default:
      break;
  }
  // The final letters of ESC "[" sequences; without an open sequence they are text.
  if (!decoder.CsiOpen) return outcome;
  switch (key) {
    case 'A': return FinalUpOrDown(decoder, outcome, true);
    case 'B': return FinalUpOrDown(decoder, outcome, false);
    case 'C': return Final(decoder, outcome, SelectionAction::FocusAreaPane);
    case 'D': return Final(decoder, outcome, SelectionAction::FocusGroupPane);
    case 'H': return Final(decoder, outcome, SelectionAction::Home);
    case 'K': return Final(decoder, outcome, SelectionAction::End);
    default: return outcome;
  }
}

KeyOutcome DecodeExtendedKey(uint8_t scan_code) {
  KeyOutcome outcome;
  switch (scan_code) {
    case 71: return Act(outcome, SelectionAction::Home);
    case 72: return Act(outcome, SelectionAction::LineUp);
    case 73: return Act(outcome, SelectionAction::PageUp);
    case 75: return Act(outcome, SelectionAction::FocusGroupPane);
    case 77: return Act(outcome, SelectionAction::FocusAreaPane);
    case 79: return Act(outcome, SelectionAction::End);
    case 80: return Act(outcome, SelectionAction::LineDown);
    case 81: return Act(outcome, SelectionAction::PageDown);
    case kScanF1: case kScanF2: case kScanF3: case kScanF4: case kScanF9: case kScanF11:
      outcome.effect = KeyEffect::SysopKey;
      outcome.scan_code = scan_code;
      return outcome;
    default:
      return outcome;
  }
}

}  // namespace vanto
