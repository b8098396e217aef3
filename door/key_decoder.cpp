#include "door/key_decoder.h"

#include <optional>
#include <string_view>

#include "door/status_bar.h"

namespace vanto {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kCsiIntroducer = '[';
constexpr uint8_t kSs3Introducer = 'O';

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

// The classic rules' sequence-state update that runs before a byte is looked up.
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

// The keys of today's terminals, beside the classic ones: the bytes after ESC, with
// '_' for xterm's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, up to 16), '#' for a
// function key's number (11 to 34) and '$' for rxvt's final byte with a modifier held
// ("$" Shift, "^" Ctrl, "@" both), and the move each makes (none for Insert, Delete and
// the function keys). The classic sequences are not rows: their bytes always reach the
// classic rules.
struct TerminalKey {
  std::string_view bytes;
  std::optional<SelectionAction> action;
};

using Move = SelectionAction;

constexpr TerminalKey kTerminalKeys[] = {
    // The VT220 editing keypad as the Linux console, PuTTY, tmux and screen send it;
    // 7 and 8 are rxvt's Home and End.
    {"[1~", Move::Home},
    {"[7~", Move::Home},
    {"[4~", Move::End},
    {"[8~", Move::End},
    {"[5~", Move::PageUp},
    {"[6~", Move::PageDown},
    {"[2~", std::nullopt},
    {"[3~", std::nullopt},
    // The same keys with a modifier held.
    {"[1;_~", Move::Home},
    {"[7;_~", Move::Home},
    {"[4;_~", Move::End},
    {"[8;_~", Move::End},
    {"[5;_~", Move::PageUp},
    {"[6;_~", Move::PageDown},
    {"[2;_~", std::nullopt},
    {"[3;_~", std::nullopt},
    // rxvt's and urxvt's form of them.
    {"[1$", Move::Home},
    {"[7$", Move::Home},
    {"[4$", Move::End},
    {"[8$", Move::End},
    {"[5$", Move::PageUp},
    {"[6$", Move::PageDown},
    {"[2$", std::nullopt},
    {"[3$", std::nullopt},
    // xterm's End (its Home is the classic ESC "[H"), and its cursor keys with a
    // modifier held.
    {"[F", Move::End},
    {"[1;_A", Move::LineUp},
    {"[1;_B", Move::LineDown},
    {"[1;_C", Move::FocusAreaPane},
    {"[1;_D", Move::FocusGroupPane},
    {"[1;_H", Move::Home},
    {"[1;_F", Move::End},
    // rxvt's cursor keys with Shift held, and with Ctrl held.
    {"[a", Move::LineUp},
    {"[b", Move::LineDown},
    {"[c", Move::FocusAreaPane},
    {"[d", Move::FocusGroupPane},
    {"Oa", Move::LineUp},
    {"Ob", Move::LineDown},
    {"Oc", Move::FocusAreaPane},
    {"Od", Move::FocusGroupPane},
    // Page Up and Page Down of the CP437 BBS terminals (SyncTERM's, whose Home and End
    // are the classic ESC "[H" and ESC "[K"), and of SCO-mode keyboards (PuTTY's,
    // whose Home and End are ESC "[H" and ESC "[F").
    {"[V", Move::PageUp},
    {"[U", Move::PageDown},
    {"[I", Move::PageUp},
    {"[G", Move::PageDown},
    // Application cursor mode (DECCKM), and xterm's Home and End in it.
    {"OA", Move::LineUp},
    {"OB", Move::LineDown},
    {"OC", Move::FocusAreaPane},
    {"OD", Move::FocusGroupPane},
    {"OH", Move::Home},
    {"OF", Move::End},
    // The application keypad (DECKPAM): "p" to "y" are its 0 to 9, and act as the digits
    // do. Its 7 sends what rxvt's End sends (PuTTY's rxvt Home and End), and the End key
    // is the one pressed on purpose, so "w" is End.
    {"Op", std::nullopt},
    {"Oq", Move::End},
    {"Or", Move::LineDown},
    {"Os", Move::PageDown},
    {"Ot", Move::FocusGroupPane},
    {"Ou", std::nullopt},
    {"Ov", Move::FocusAreaPane},
    {"Ow", Move::End},
    {"Ox", Move::LineUp},
    {"Oy", Move::PageUp},
    // Function keys do nothing: F1 to F20 of the VT220, xterm, PuTTY and rxvt (ESC
    // "[25~" is F13: the "~" shows it was a key, not a page count), their F1 to F4 as
    // ESC "O" or ESC "[1;" with a modifier, and the Linux console's F1 to F5.
    {"[#~", std::nullopt},
    {"[#;_~", std::nullopt},
    {"[#$", std::nullopt},
    {"OP", std::nullopt},
    {"OQ", std::nullopt},
    {"OR", std::nullopt},
    {"OS", std::nullopt},
    {"O_P", std::nullopt},
    {"O_Q", std::nullopt},
    {"O_R", std::nullopt},
    {"O_S", std::nullopt},
    {"[1;_P", std::nullopt},
    {"[1;_Q", std::nullopt},
    {"[1;_R", std::nullopt},
    {"[1;_S", std::nullopt},
    {"[[A", std::nullopt},
    {"[[B", std::nullopt},
    {"[[C", std::nullopt},
    {"[[D", std::nullopt},
    {"[[E", std::nullopt},
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsRxvtModifiedFinal(char c) { return c == '$' || c == '^' || c == '@'; }

// The most bytes a row stands for, its introducer included.
constexpr size_t LongestKey() {
  size_t longest = 0;
  for (const TerminalKey& row : kTerminalKeys) {
    size_t size = row.bytes.size();
    // A modifier may take two digits; a function key's number always does.
    for (char c : row.bytes) size += c == '_' || c == '#';
    longest = size > longest ? size : longest;
  }
  return longest;
}
// A key waits with one byte short of its longest; the byte that shows it is none joins.
static_assert(LongestKey() <= kMaxPendingKeyBytes, "DecoderState::Pending is too short");

// tmux's answer for a key table: the bytes are a whole key, could still become one, or
// cannot.
enum class Match : uint8_t { None, Partial, Complete };

constexpr Match MatchKey(std::string_view pattern, std::string_view bytes) {
  size_t at = 0;
  for (char wanted : pattern) {
    if (at == bytes.size()) return Match::Partial;
    if (wanted == '#') {
      if (bytes[at] < '1' || bytes[at] > '3') return Match::None;
      if (++at == bytes.size()) return Match::Partial;
      if (!IsDigit(bytes[at])) return Match::None;
      const int number = (bytes[at - 1] - '0') * 10 + (bytes[at] - '0');
      if (number < 11 || number > 34) return Match::None;
      ++at;
      continue;
    }
    if (wanted == '_') {
      // 2 to 9, or 1 and a second digit for 10 to 16.
      const char first = bytes[at++];
      if (first >= '2' && first <= '9') continue;
      if (first != '1') return Match::None;
      if (at == bytes.size()) return Match::Partial;
      if (bytes[at] < '0' || bytes[at] > '6') return Match::None;
      ++at;
      continue;
    }
    if (wanted == '$') {
      if (!IsRxvtModifiedFinal(bytes[at])) return Match::None;
      ++at;
      continue;
    }
    if (bytes[at] != wanted) return Match::None;
    ++at;
  }
  return at == bytes.size() ? Match::Complete : Match::None;
}

struct Lookup {
  Match match = Match::None;
  const TerminalKey* key = nullptr;
};

Lookup LookUpTerminalKey(std::string_view bytes) {
  Lookup found;
  for (const TerminalKey& row : kTerminalKeys) {
    const Match match = MatchKey(row.bytes, bytes);
    if (match == Match::Complete) return {match, &row};
    if (match == Match::Partial) found.match = Match::Partial;
  }
  return found;
}

// Stands for the pause in the pending bytes: PollKey's "no key" is never a byte that
// came.
constexpr uint8_t kPauseMark = kNoKey;

// What the front of the pending bytes is.
enum class Front : uint8_t {
  Classic,    // a byte for the classic rules
  Waits,      // the start of a key: it waits for its next byte, or the pause
  AltPrefix,  // the ESC that Alt held sends before a key's own
  Key,        // a whole key of today's terminals
  Pause,      // the pause that passed, after what waited: a count held is settled
};

struct FrontLook {
  Front front = Front::Classic;
  const TerminalKey* key = nullptr;  // for Front::Key
};

std::string_view PendingBytes(const DecoderState& decoder) {
  return {reinterpret_cast<const char*>(decoder.Pending.data()), decoder.PendingCount};
}

// After an ESC the classic rules have seen (armed), a second ESC: Alt held with a key
// sends an ESC before the key's own, so one that "[" or "O" follows, or an ESC and "["
// or "O", begins a key; one that anything else follows is Esc Esc.
Front LookAfterSecondEscape(std::string_view after) {
  if (!after.empty() && after[0] == static_cast<char>(kEscape)) after.remove_prefix(1);
  if (after.empty()) return Front::Waits;
  const uint8_t next = static_cast<uint8_t>(after[0]);
  return next == kCsiIntroducer || next == kSs3Introducer ? Front::AltPrefix : Front::Classic;
}

// Keys of today's terminals begin only right after an ESC the classic rules have seen:
// with "[" or "O" (the key's own introducer), or with a second ESC.
FrontLook LookAtFront(const DecoderState& decoder) {
  const std::string_view bytes = PendingBytes(decoder);
  if (bytes.empty()) return {};
  const uint8_t first = static_cast<uint8_t>(bytes[0]);
  if (first == kPauseMark) return {Front::Pause};
  if (decoder.Escape != EscapeState::Armed) return {};
  if (first == kEscape) return {LookAfterSecondEscape(bytes.substr(1))};
  if (first != kCsiIntroducer && first != kSs3Introducer) return {};
  const Lookup found = LookUpTerminalKey(bytes);
  switch (found.match) {
    case Match::Complete: return {Front::Key, found.key};
    case Match::Partial: return {Front::Waits};
    case Match::None: return {};
  }
  return {};
}

// A key under way, or a "2" or "25" count the classic rules hold, waits on the next byte.
bool WaitsOnNextByte(const DecoderState& decoder) {
  if (decoder.PendingCount == 0) return decoder.Digits != PageDigits::None;
  return LookAtFront(decoder).front == Front::Waits;
}

void Push(DecoderState& decoder, uint8_t byte) {
  // Bytes join only while the front waits, a key's length short of the bound.
  if (decoder.PendingCount < decoder.Pending.size()) decoder.Pending[decoder.PendingCount++] = byte;
}

uint8_t TakeFront(DecoderState& decoder, size_t count = 1) {
  const uint8_t front = decoder.Pending[0];
  for (size_t i = count; i < decoder.PendingCount; ++i) decoder.Pending[i - count] = decoder.Pending[i];
  decoder.PendingCount = static_cast<uint8_t>(decoder.PendingCount - count);
  return front;
}

// The pause passed with a "2" or a "25" count still held by the classic rules: the "2"
// was a keypad key after all, and the count pages nothing.
KeyOutcome SettleHeldDigits(DecoderState& decoder) {
  KeyOutcome outcome;
  if (decoder.Digits == PageDigits::Two) outcome = Act(outcome, SelectionAction::LineDown);
  decoder.Digits = PageDigits::None;
  return outcome;
}

// The classic rules alone for one byte: the sequence-state update, then the key table.
KeyOutcome DecodeClassicKey(DecoderState& decoder, ListFocus focus, uint8_t key) {
  KeyOutcome outcome;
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

}  // namespace

bool KeyWantsByte(const DecoderState& decoder) {
  return decoder.PendingCount == 0 || LookAtFront(decoder).front == Front::Waits;
}

uint32_t KeyPauseLeft(const DecoderState& decoder, uint32_t now_ms) {
  if (!WaitsOnNextByte(decoder)) return KeyWantsByte(decoder) ? kWaitWithoutLimit : 0;
  // Unsigned: the difference is right across the timer's wrap.
  const uint32_t waited = now_ms - decoder.LastByteMs;
  return waited >= kKeyPauseMs ? 0 : kKeyPauseMs - waited;
}

KeyOutcome DecodeKeyPass(DecoderState& decoder, ListFocus focus, uint8_t key, uint32_t now_ms) {
  if (key != kNoKey) {
    Push(decoder, key);
    decoder.LastByteMs = now_ms;
  } else if (WaitsOnNextByte(decoder) && KeyPauseLeft(decoder, now_ms) == 0) {
    // Nothing more came: what waited is read as the classic rules read it, and then a
    // count they hold is settled, a pass each.
    Push(decoder, kPauseMark);
  }
  for (;;) {
    const FrontLook look = LookAtFront(decoder);
    switch (look.front) {
      case Front::Waits:
        return KeyOutcome{};
      case Front::AltPrefix:
        // The ESC still armed begins the key, which acts as it does alone.
        TakeFront(decoder);
        continue;
      case Front::Key:
        TakeFront(decoder, decoder.PendingCount);
        decoder.Escape = EscapeState::Idle;
        return look.key->action ? Act(KeyOutcome{}, *look.key->action) : KeyOutcome{};
      case Front::Pause:
        TakeFront(decoder);
        return SettleHeldDigits(decoder);
      case Front::Classic:
        if (decoder.PendingCount == 0) return KeyOutcome{};
        return DecodeClassicKey(decoder, focus, TakeFront(decoder));
    }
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
