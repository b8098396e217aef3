// Key bytes of any kind through the decoder as the selection loop feeds it (a pass
// that wants a byte takes the next, any other acts on what the decoder holds, a NUL
// takes the next byte as its scan code, the focus follows the focus moves), beside a
// reference written apart from it: the classic rules step by step, the keys of today's
// terminals as a list of whole byte strings, Alt as a second ESC that "[" or "O", or an
// ESC and "[" or "O", follows, and the pause. A byte 255, which the loop never decodes
// (it means no key), stands for the pause passing with nothing sent; the input ends
// with one. Both give the same moves, hand-backs and sysop keys in the same order up to
// the first hand-back, where the loop ends; meanwhile the decoder holds no more bytes
// than its bound, only bytes that may continue a key, and waits the pause and no
// longer.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "door/key_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace vanto;
using Move = SelectionAction;

constexpr uint8_t kPause = kNoKey;
constexpr uint8_t kEscape = 27;

struct Event {
  KeyEffect effect;
  Move action;   // for KeyEffect::Action
  uint8_t scan;  // for KeyEffect::SysopKey
  bool operator==(const Event&) const = default;
};

// What one side did, and the focus as its moves leave it.
struct Outcomes {
  std::vector<Event> events;
  ListFocus focus = ListFocus::GroupPane;
  bool ended = false;  // a hand-back: the loop ends

  void Add(KeyEffect effect, Move action = Move::Home, uint8_t scan = 0) {
    events.push_back({effect, effect == KeyEffect::Action ? action : Move::Home, scan});
    if (effect == KeyEffect::Action && action == Move::FocusAreaPane) focus = ListFocus::AreaPane;
    if (effect == KeyEffect::Action && action == Move::FocusGroupPane) focus = ListFocus::GroupPane;
    if (effect == KeyEffect::HandBackCurrent || effect == KeyEffect::HandBackSelected) ended = true;
  }
  void Add(std::optional<Move> action) {
    if (action) Add(KeyEffect::Action, *action);
  }
};

// The input with the pause at its end; past the end, nothing comes.
struct Input {
  std::vector<uint8_t> bytes;
  uint8_t operator[](size_t i) const { return i < bytes.size() ? bytes[i] : kPause; }
  size_t size() const { return bytes.size(); }
};

// ---- The reference ----

// Every key of today's terminals the door knows, as the bytes after its ESC, and the
// move it makes (none for Insert, Delete and the function keys).
using KeyList = std::map<std::string, std::optional<Move>>;

KeyList BuildKeys() {
  KeyList keys;
  std::vector<std::string> modifiers;  // xterm's: 2 Shift up to 16
  for (int m = 2; m <= 16; ++m) modifiers.push_back(std::to_string(m));
  // The keys that end in "~": the editing keypad, then F1 to F20 (11 to 34).
  std::vector<std::pair<std::string, std::optional<Move>>> tilde = {
      {"1", Move::Home},   {"7", Move::Home},     {"4", Move::End},  {"8", Move::End},
      {"5", Move::PageUp}, {"6", Move::PageDown}, {"2", std::nullopt}, {"3", std::nullopt}};
  for (int n = 11; n <= 34; ++n) tilde.push_back({std::to_string(n), std::nullopt});
  for (const auto& [number, move] : tilde) {
    keys["[" + number + "~"] = move;
    for (const std::string& m : modifiers) keys["[" + number + ";" + m + "~"] = move;
    for (char rxvt : {'$', '^', '@'}) keys["[" + number + rxvt] = move;
  }
  const std::pair<char, std::optional<Move>> letters[] = {
      {'A', Move::LineUp}, {'B', Move::LineDown}, {'C', Move::FocusAreaPane},
      {'D', Move::FocusGroupPane}, {'H', Move::Home}, {'F', Move::End},
      {'P', std::nullopt}, {'Q', std::nullopt}, {'R', std::nullopt}, {'S', std::nullopt}};
  // The application keypad's 0 to 9 as the keypad's digits, but its 7 is rxvt's End.
  const std::pair<char, std::optional<Move>> keypad[] = {
      {'p', std::nullopt},        {'q', Move::End},   {'r', Move::LineDown},
      {'s', Move::PageDown},      {'t', Move::FocusGroupPane}, {'u', std::nullopt},
      {'v', Move::FocusAreaPane}, {'w', Move::End},   {'x', Move::LineUp},
      {'y', Move::PageUp}};
  for (const auto& [letter, move] : keypad) keys[std::string("O") + letter] = move;
  for (const auto& [letter, move] : letters) {
    keys[std::string("O") + letter] = move;
    for (const std::string& m : modifiers) {
      keys["[1;" + m + letter] = move;
      if (!move) keys["O" + m + letter] = move;  // old xterm's modified F1 to F4
    }
  }
  const std::pair<const char*, std::optional<Move>> others[] = {
      {"[F", Move::End},      {"[V", Move::PageUp},         {"[U", Move::PageDown},
      {"[I", Move::PageUp},   {"[G", Move::PageDown},       {"[a", Move::LineUp},
      {"[b", Move::LineDown}, {"[c", Move::FocusAreaPane},  {"[d", Move::FocusGroupPane},
      {"Oa", Move::LineUp},   {"Ob", Move::LineDown},       {"Oc", Move::FocusAreaPane},
      {"Od", Move::FocusGroupPane}, {"[[A", std::nullopt},  {"[[B", std::nullopt},
      {"[[C", std::nullopt},  {"[[D", std::nullopt},        {"[[E", std::nullopt}};
  for (const auto& [bytes, move] : others) keys[bytes] = move;
  return keys;
}

struct KeyTables {
  KeyList keys = BuildKeys();
  std::set<std::string> prefixes;  // of every key, the key itself included
  KeyTables() {
    for (const auto& [bytes, move] : keys)
      for (size_t n = 1; n <= bytes.size(); ++n) {
        // No key begins another: the first that completes is the key.
        FUZZ_CHECK(n == bytes.size() || !keys.count(bytes.substr(0, n)));
        prefixes.insert(bytes.substr(0, n));
      }
  }
};

struct Reference {
  explicit Reference(const Input& input) : in(input) {}
  const Input& in;
  size_t at = 0;
  Outcomes out;
  EscapeState escape = EscapeState::Idle;
  bool csi_open = false;
  PageDigits digits = PageDigits::None;

  // The classic rules for the byte at `at`: the sequence-state update, then the key
  // table. "A" and "B" drop a "25" count only by acting; any other byte drops it.
  void Classic() {
    const uint8_t k = in[at++];
    if (escape == EscapeState::Armed && k != kEscape && k != '[') escape = EscapeState::Idle;
    const bool continues = k == '2' || k == '5' || k == 'A' || k == 'B' || k == 'C' ||
                           k == 'D' || k == 'H' || k == 'K';
    if (csi_open && !continues) csi_open = false;
    if (digits == PageDigits::TwoFive && k != 'A' && k != 'B') digits = PageDigits::None;
    bool held_two_acts = false;
    if (digits == PageDigits::Two) {
      if (k == '5')
        digits = PageDigits::TwoFive;
      else
        held_two_acts = true;
    }
    if (csi_open && k == '2')
      digits = PageDigits::Two;
    else if (digits != PageDigits::TwoFive)
      digits = PageDigits::None;
    if (held_two_acts) out.Add(KeyEffect::Action, Move::LineDown);

    const bool twenty_five = digits == PageDigits::TwoFive;
    switch (k) {
      case 0: Extended(); return;
      case 13:
        if (out.focus == ListFocus::GroupPane)
          out.Add(KeyEffect::Action, Move::FocusAreaPane);
        else
          out.Add(KeyEffect::HandBackSelected);
        return;
      case kEscape:
        if (escape == EscapeState::Armed)
          out.Add(KeyEffect::HandBackCurrent);
        else
          escape = EscapeState::Armed;
        return;
      case '[':
        if (escape == EscapeState::Armed) {
          escape = EscapeState::Idle;
          csi_open = true;
        }
        return;
      case '1': out.Add(KeyEffect::Action, Move::End); return;
      case '2':
        if (digits == PageDigits::None) out.Add(KeyEffect::Action, Move::LineDown);
        return;
      case '3': out.Add(KeyEffect::Action, Move::PageDown); return;
      case '4': out.Add(KeyEffect::Action, Move::FocusGroupPane); return;
      case '6': out.Add(KeyEffect::Action, Move::FocusAreaPane); return;
      case '7': out.Add(KeyEffect::Action, Move::Home); return;
      case '8': out.Add(KeyEffect::Action, Move::LineUp); return;
      case '9': out.Add(KeyEffect::Action, Move::PageUp); return;
      default: break;
    }
    if (!csi_open) return;
    std::optional<Move> move;
    switch (k) {
      case 'A': move = twenty_five ? Move::PageUp : Move::LineUp; break;
      case 'B': move = twenty_five ? Move::PageDown : Move::LineDown; break;
      case 'C': move = Move::FocusAreaPane; break;
      case 'D': move = Move::FocusGroupPane; break;
      case 'H': move = Move::Home; break;
      case 'K': move = Move::End; break;
      default: return;
    }
    csi_open = false;
    if (k == 'A' || k == 'B') digits = PageDigits::None;
    out.Add(move);
  }

  // A NUL: the scan code is the next byte if one is there at once.
  void Extended() {
    const uint8_t scan = in[at] != kPause ? in[at++] : kNoKey;
    switch (scan) {
      case 71: out.Add(KeyEffect::Action, Move::Home); return;
      case 72: out.Add(KeyEffect::Action, Move::LineUp); return;
      case 73: out.Add(KeyEffect::Action, Move::PageUp); return;
      case 75: out.Add(KeyEffect::Action, Move::FocusGroupPane); return;
      case 77: out.Add(KeyEffect::Action, Move::FocusAreaPane); return;
      case 79: out.Add(KeyEffect::Action, Move::End); return;
      case 80: out.Add(KeyEffect::Action, Move::LineDown); return;
      case 81: out.Add(KeyEffect::Action, Move::PageDown); return;
      case 59: case 60: case 61: case 62: case 67: case 133:
        out.Add(KeyEffect::SysopKey, Move::Home, scan);
        return;
      default: return;
    }
  }

  void Run(const KeyTables& tables) {
    char introducer = 0;  // right after ESC "[" or ESC "O": a key may begin here
    while (at < in.size() && !out.ended) {
      const uint8_t k = in[at];
      if (k == kPause) {
        // Whatever waited on a next byte settles: a held "2" is Down, a count pages
        // nothing; an open sequence stays open.
        if (digits == PageDigits::Two) out.Add(KeyEffect::Action, Move::LineDown);
        digits = PageDigits::None;
        introducer = 0;
        ++at;
        continue;
      }
      if (introducer != 0) {
        std::string bytes(1, introducer);
        size_t end = at;
        while (in[end] != kPause && tables.prefixes.count(bytes + static_cast<char>(in[end])))
          bytes += static_cast<char>(in[end++]);
        introducer = 0;
        const auto key = tables.keys.find(bytes);
        if (key != tables.keys.end()) {
          out.Add(key->second);
          csi_open = false;
          at = end;
          continue;
        }
        // No such key: the bytes are the classic rules', to the end of the sequence.
      }
      if (k == kEscape && escape == EscapeState::Armed) {
        // ESC before "[" or "O", or before an ESC and "[" or "O", is Alt held with a
        // key; otherwise Esc Esc.
        const auto begins_key = [&](size_t i) { return in[i] == '[' || in[i] == 'O'; };
        if (begins_key(at + 1) || (in[at + 1] == kEscape && begins_key(at + 2))) {
          ++at;
          continue;
        }
        out.Add(KeyEffect::HandBackCurrent);
        return;
      }
      const bool armed = escape == EscapeState::Armed;
      Classic();
      if (armed && (k == '[' || k == 'O')) introducer = static_cast<char>(k);
    }
  }
};

// ---- The decoder, fed as the loop feeds it ----

struct LoopSide {
  explicit LoopSide(const Input& input) : in(input) {}
  const Input& in;
  size_t at = 0;
  Outcomes out;
  DecoderState d;
  uint32_t now_ms = 0;

  void Pass(uint8_t key) {
    KeyOutcome outcome = DecodeKeyPass(d, out.focus, key, now_ms);
    if (outcome.held_line_down) out.Add(KeyEffect::Action, Move::LineDown);
    if (outcome.effect == KeyEffect::ReadExtended) {
      const uint8_t scan = in[at] != kPause ? in[at++] : kNoKey;
      outcome = DecodeExtendedKey(scan);
      FUZZ_CHECK(outcome.effect != KeyEffect::SysopKey || outcome.scan_code == scan);
    }
    if (outcome.effect != KeyEffect::None) out.Add(outcome.effect, outcome.action, outcome.scan_code);
  }

  // Between bytes: what the decoder holds is the start of a key after the ESC the
  // classic rules saw last (its introducer, or a second ESC and at most one more), and
  // nothing else waits meanwhile.
  void CheckPending() const {
    FUZZ_CHECK(d.PendingCount <= kMaxPendingKeyBytes && d.Escape != EscapeState::HandedBack);
    if (d.PendingCount == 0) return;
    FUZZ_CHECK(d.Escape == EscapeState::Armed && !d.CsiOpen && d.Digits == PageDigits::None);
    const uint8_t front = d.Pending[0];
    FUZZ_CHECK(front == '[' || front == 'O' || front == kEscape);
    if (front == kEscape) FUZZ_CHECK(d.PendingCount == 1 || (d.PendingCount == 2 && d.Pending[1] == kEscape));
    for (uint8_t i = 1; i < d.PendingCount && front != kEscape; ++i)
      FUZZ_CHECK((d.Pending[i] >= '0' && d.Pending[i] <= '9') || d.Pending[i] == ';' ||
                 (d.Pending[i] == '[' && i == 1 && front == '['));
  }

  void Run() {
    while (!out.ended) {
      if (!KeyWantsByte(d)) {
        Pass(kNoKey);
        continue;
      }
      CheckPending();
      if (at >= in.size()) break;
      const uint8_t k = in[at++];
      if (k == kPause) {
        if (KeyPauseLeft(d, now_ms) != kWaitWithoutLimit) {
          // One less than the pause: nothing happens.
          now_ms = d.LastByteMs + kKeyPauseMs - 1;
          FUZZ_CHECK(KeyPauseLeft(d, now_ms) == 1);
          const uint8_t pending = d.PendingCount;
          Pass(kNoKey);
          FUZZ_CHECK(d.PendingCount == pending && KeyWantsByte(d));
        }
        now_ms = d.LastByteMs + kKeyPauseMs;
        while (!out.ended && KeyPauseLeft(d, now_ms) != kWaitWithoutLimit) Pass(kNoKey);
        continue;
      }
      Pass(k);
      ++now_ms;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const KeyTables tables;
  Input in{std::vector<uint8_t>(data, data + size)};
  in.bytes.push_back(kPause);  // nothing more comes: the pause passes
  LoopSide loop(in);
  loop.Run();
  Reference reference(in);
  reference.Run(tables);
  FUZZ_CHECK(loop.out.events == reference.out.events);
  return 0;
}
