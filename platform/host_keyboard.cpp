#include "platform/host_keyboard.h"

#include <array>
#include <optional>

namespace vanto {
namespace {

// A sequence longer than this is not a key; it is dropped.
constexpr size_t kLongestSequence = 32;

enum class Match : uint8_t { Partial, Complete, None };

void PushExtended(HostKeyboardDecoder& decoder, uint8_t scan_code) {
  decoder.keys.push_back(0);
  decoder.keys.push_back(scan_code);
}

// Keys of "ESC [ n ~" by n.
std::optional<uint8_t> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;  // 7 and 8: rxvt
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11: case 12: case 13: case 14: case 15:  // F1..F5 of VT220 and rxvt
      return static_cast<uint8_t>(scan::kF1 + number - 11);
    case 17: case 18: case 19: case 20: case 21:  // F6..F10
      return static_cast<uint8_t>(scan::kF1 + 5 + number - 17);
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return std::nullopt;
  }
}

// Keys named by the final byte of "ESC [ ... X" and "ESC O ... X"; modifiers ignored.
std::optional<uint8_t> LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': case 'Q': case 'R': case 'S':
      return static_cast<uint8_t>(scan::kF1 + final_byte - 'P');
    default: return std::nullopt;
  }
}

// The numeric keypad in application mode sends "ESC O" and a letter, j to y for these.
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";

// The character of a keypad key in application mode.
std::optional<uint8_t> KeypadCharacter(uint8_t final_byte) {
  if (final_byte >= 'j' && final_byte <= 'y') return static_cast<uint8_t>(kKeypadCharacters[final_byte - 'j']);
  if (final_byte == 'M') return '\r';
  if (final_byte == 'X') return '=';
  return std::nullopt;
}

// How far the held sequence (starting with ESC) has come.
Match Classify(const std::string& sequence) {
  if (sequence.size() == 1) return Match::Partial;
  uint8_t introducer = static_cast<uint8_t>(sequence[1]);
  if (introducer != '[' && introducer != 'O') return Match::None;
  if (sequence.size() == 2) return Match::Partial;
  uint8_t last = static_cast<uint8_t>(sequence.back());
  if (last < 0x20 || last > 0x7E) return Match::None;
  // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
  if (introducer == '[' && sequence[2] == '[') {
    return sequence.size() == 3 ? Match::Partial : Match::Complete;
  }
  if (last >= 0x40) return Match::Complete;
  return sequence.size() >= kLongestSequence ? Match::None : Match::Partial;
}

// The first parameter of a sequence's body, 0 when there is none.
int FirstParameter(std::string_view body) {
  int value = 0;
  for (char c : body) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 9999) return 0;
  }
  return value;
}

void CompleteSequence(HostKeyboardDecoder& decoder, const std::string& sequence) {
  uint8_t introducer = static_cast<uint8_t>(sequence[1]);
  uint8_t final_byte = static_cast<uint8_t>(sequence.back());
  std::string_view body(sequence.data() + 2, sequence.size() - 3);
  if (introducer == '[' && !body.empty() && body[0] == '[') {
    if (final_byte >= 'A' && final_byte <= 'E') PushExtended(decoder, static_cast<uint8_t>(scan::kF1 + final_byte - 'A'));
    return;
  }
  // Private markers (mouse and focus reports, replies) and intermediates are no keys.
  for (char c : body)
    if (c < '0' || c > ';') return;
  std::optional<uint8_t> key;
  if (introducer == 'O') {
    if (std::optional<uint8_t> character = KeypadCharacter(final_byte)) {
      decoder.keys.push_back(*character);
      return;
    }
    key = LetterKey(final_byte);
  } else if (final_byte == '~') {
    key = TildeKey(FirstParameter(body));
  } else {
    key = LetterKey(final_byte);
  }
  if (key) PushExtended(decoder, *key);
}

// A byte that is not part of an escape sequence.
void PlainByte(HostKeyboardDecoder& decoder, uint8_t byte) {
  char32_t character = 0;
  if (!decoder.utf8.Feed(byte, character)) return;
  if (character == 0) return;  // NUL would read as the first byte of an extended key
  if (character == 0x7F) {
    decoder.keys.push_back('\b');  // most terminals send DEL for Backspace
    return;
  }
  if (character < 0x80) {
    decoder.keys.push_back(static_cast<uint8_t>(character));
    return;
  }
  // Only the upper half is taken from typed characters: a pasted arrow glyph must not
  // turn into Esc or a control key.
  std::optional<uint8_t> cp437 = UnicodeToCp437(character);
  if (cp437 && *cp437 >= 0x80) decoder.keys.push_back(*cp437);
}

void FeedByte(HostKeyboardDecoder& decoder, uint8_t byte) {
  if (decoder.sequence.empty()) {
    if (byte == '\x1B') {
      decoder.utf8 = {};
      decoder.sequence.push_back('\x1B');
    } else {
      PlainByte(decoder, byte);
    }
    return;
  }
  decoder.sequence.push_back(static_cast<char>(byte));
  switch (Classify(decoder.sequence)) {
    case Match::Partial:
      return;
    case Match::Complete: {
      std::string sequence;
      sequence.swap(decoder.sequence);
      CompleteSequence(decoder, sequence);
      return;
    }
    case Match::None:
      break;
  }
  // ESC followed by a byte that starts no sequence: the Esc key, then that byte.
  // A sequence broken off later is dropped, and the byte that broke it taken afresh.
  bool lone_escape = decoder.sequence.size() == 2;
  decoder.sequence.clear();
  if (lone_escape) decoder.keys.push_back('\x1B');
  FeedByte(decoder, byte);
}

}  // namespace

void HostKeyboardFeed(HostKeyboardDecoder& decoder, std::string_view bytes) {
  for (char c : bytes) FeedByte(decoder, static_cast<uint8_t>(c));
}

void HostKeyboardExpire(HostKeyboardDecoder& decoder, std::chrono::milliseconds since_last_byte) {
  if (decoder.sequence.empty() || since_last_byte < kLoneEscapeDelay) return;
  std::string rest = decoder.sequence.substr(1);
  decoder.sequence.clear();
  decoder.keys.push_back('\x1B');
  for (char c : rest) PlainByte(decoder, static_cast<uint8_t>(c));
}

bool HostKeyboardPending(const HostKeyboardDecoder& decoder) { return !decoder.sequence.empty(); }

}  // namespace vanto
