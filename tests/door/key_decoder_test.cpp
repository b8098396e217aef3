// The key decoder alone: byte sequences in, moves, hand-backs and sysop keys out, and
// the sequence state left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/key_decoder.h"

namespace vanto::testing {
namespace {

// Gives each outcome a short name so that a whole key sequence can be compared as a list of
// strings. The first switch settles every effect except Action, which breaks out to be named by
// its SelectionAction. HandBackSelected and HandBackCurrent stay distinct, because Enter and ESC
// ESC must not be confused.
std::string Describe(const KeyOutcome& outcome) {
  switch (outcome.effect) {
    // The empty name is how Decode recognises an outcome to leave out of its list, so a byte
    // without effect adds nothing to a row's expected events.
    case KeyEffect::None: return "";
    case KeyEffect::HandBackSelected: return "HandBackSelected";
    case KeyEffect::HandBackCurrent: return "HandBackCurrent";
    case KeyEffect::ReadExtended: return "ReadExtended";
    // The scan code is written in decimal, while the table feeds it in hexadecimal: 0x3B comes out
    // as "Sysop59" and 0x85 as "Sysop133".
    case KeyEffect::SysopKey: return "Sysop" + std::to_string(outcome.scan_code);
    case KeyEffect::Action: break;
  }
  switch (outcome.action) {
    case SelectionAction::Home: return "Home";
    case SelectionAction::End: return "End";
    case SelectionAction::LineUp: return "LineUp";
    case SelectionAction::LineDown: return "LineDown";
    case SelectionAction::PageUp: return "PageUp";
    case SelectionAction::PageDown: return "PageDown";
    case SelectionAction::FocusGroupPane: return "FocusGroupPane";
    case SelectionAction::FocusAreaPane: return "FocusAreaPane";
  }
  // Reached only by an action value that matches none of the cases above; no row expects "?", so
  // such a value fails the comparison.
  return "?";
}

using Events = std::vector<std::string>;

// In a row's bytes: a key pass that finds nothing once the pause has passed since the
// last byte (the loop never decodes a byte 255: it means no key).
constexpr char kPause = '\xFF';
const std::string P(1, kPause);

// What the loop does for one outcome, in order; an extended key is decoded already.
void Append(Events& events, const KeyOutcome& outcome) {
  if (outcome.held_line_down) events.push_back("LineDown");
  const std::string event = Describe(outcome);
  if (!event.empty()) events.push_back(event);
}

bool IsHandBack(const std::string& event) { return event.rfind("HandBack", 0) == 0; }

// Feeds the bytes as the loop does, gap_ms apart: a pass that wants a byte takes the
// next one (after a pass with nothing, the wait that ended gap_ms after the last byte),
// any other pass acts on what the decoder holds, and an extended key takes the next
// byte as its scan code at once. At a pause, the passes that find nothing once it has
// passed, until nothing waits. Like the loop, it stops at a hand-back.
Events Decode(DecoderState& decoder, ListFocus focus, const std::string& bytes,
              uint32_t gap_ms = 0) {
  Events events;
  size_t next = 0;
  uint32_t now_ms = decoder.LastByteMs;
  auto pass = [&](uint8_t key) {
    KeyOutcome outcome = DecodeKeyPass(decoder, focus, key, now_ms);
    if (outcome.effect == KeyEffect::ReadExtended) {
      if (outcome.held_line_down) events.push_back("LineDown");
      const bool waiting = next < bytes.size() && bytes[next] != kPause;
      outcome = DecodeExtendedKey(waiting ? static_cast<uint8_t>(bytes[next++]) : kNoKey);
    }
    Append(events, outcome);
  };
  auto ended = [&] { return !events.empty() && IsHandBack(events.back()); };
  while (!ended()) {
    if (!KeyWantsByte(decoder)) {
      pass(kNoKey);
      continue;
    }
    if (next == bytes.size()) break;
    const char byte = bytes[next++];
    if (byte == kPause) {
      if (KeyPauseLeft(decoder, now_ms) != kWaitWithoutLimit) {
        now_ms = decoder.LastByteMs + kKeyPauseMs - 1;
        EXPECT_EQ(KeyPauseLeft(decoder, now_ms), 1u);
        pass(kNoKey);
      }
      now_ms = decoder.LastByteMs + kKeyPauseMs;
      while (!ended() && KeyPauseLeft(decoder, now_ms) != kWaitWithoutLimit) pass(kNoKey);
      continue;
    }
    if (gap_ms > 0) {
      now_ms += gap_ms;
      pass(kNoKey);
    }
    pass(static_cast<uint8_t>(byte));
  }
  return events;
}

// A NUL inside a plain literal would end the text when it is converted to std::string, so rows
// with extended keys are joined from this one-character string. It has to stay above kCases,
// because objects in one source file are initialised in the order of their definitions.
const std::string kNul(1, '\0');

struct Case {
  const char* name;
  std::string bytes;
  ListFocus focus;
  Events events;
  EscapeState escape;  // left behind
  bool csi_open;
  PageDigits digits;
  std::string pending = "";  // bytes of a key of today's terminals under way
};

const ListFocus G = ListFocus::GroupPane;
const ListFocus Ar = ListFocus::AreaPane;
const EscapeState Idle = EscapeState::Idle;
const EscapeState Armed = EscapeState::Armed;
// This is the PageDigits value, not KeyEffect::None, which Describe spells out in full.
const PageDigits None = PageDigits::None;

const Case kCases[] = {
    {"cursor up", "\x1B[A", Ar, {"LineUp"}, Idle, false, None},
    {"cursor down", "\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    {"cursor right", "\x1B[C", G, {"FocusAreaPane"}, Idle, false, None},
    {"cursor left", "\x1B[D", Ar, {"FocusGroupPane"}, Idle, false, None},
    {"home", "\x1B[H", Ar, {"Home"}, Idle, false, None},
    {"end", "\x1B[K", Ar, {"End"}, Idle, false, None},
    {"page up", "\x1B[25A", Ar, {"PageUp"}, Idle, false, None},
    {"page down", "\x1B[25B", Ar, {"PageDown"}, Idle, false, None},
    {"held 2 then right", "\x1B[2C", G, {"LineDown", "FocusAreaPane"}, Idle, false, None},
    {"held 2 then keypad 6", "\x1B[26x", G, {"LineDown", "FocusAreaPane"}, Idle, false, None},
    {"held 2 twice", "\x1B[22x", Ar, {"LineDown", "LineDown"}, Idle, false, None},
    {"held 2 twice then down", "\x1B[22B", Ar, {"LineDown", "LineDown", "LineDown"}, Idle,
     false, None},
    {"open 25 count", "\x1B[25x", Ar, {}, Idle, false, None},
    {"open 25 count after ESC [ 2 5 ESC", "\x1B[25\x1B", Ar, {}, Armed, false, None},
    // A "25" count is dropped by the next byte unless it is the final letter.
    {"25 dropped by another byte", "\x1B[25x\x1B[A", Ar, {"LineUp"}, Idle, false, None},
    {"25 dropped by a typed 2", "\x1B[252", Ar, {}, Idle, true, PageDigits::Two},
    {"25 dropped by a second 5", "\x1B[255A", Ar, {"LineUp"}, Idle, false, None},
    {"25 dropped by ESC", "\x1B[25\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    // A digit inside an open sequence is held while it may begin a key of today's
    // terminals; the next byte shows whether it was a keypad digit after all.
    {"open sequence closed by a digit", "\x1B[8x", Ar, {"LineUp"}, Idle, false, None},
    {"sequence closed by other byte", "\x1B[xA", Ar, {}, Idle, false, None},
    {"letters without ESC [", "ABCDHK", Ar, {}, Idle, false, None},
    {"letters after a lone ESC", "\x1B" "A", Ar, {}, Idle, false, None},
    {"lone [", "[A", Ar, {}, Idle, false, None},
    {"keypad", "7894612350", Ar,
     {"Home", "LineUp", "PageUp", "FocusGroupPane", "FocusAreaPane", "End", "LineDown",
      "PageDown"},
     Idle, false, None},
    {"ESC ESC", "\x1B\x1B" + P, Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC x ESC", "\x1Bx\x1B", Ar, {}, Armed, false, None},
    {"ESC [ ESC", "\x1B[\x1B", Ar, {}, Armed, false, None},
    {"ESC ESC on the group pane", "\x1B\x1B" + P, G, {"HandBackCurrent"}, Armed, false, None},
    {"Enter on the area pane", "\r", Ar, {"HandBackSelected"}, Idle, false, None},
    {"Enter on the group pane", "\r", G, {"FocusAreaPane"}, Idle, false, None},
    {"ESC Enter", "\x1B\r", Ar, {"HandBackSelected"}, Idle, false, None},
    {"lone NUL", kNul, Ar, {}, Idle, false, None},
    {"NUL Up", kNul + "\x48", Ar, {"LineUp"}, Idle, false, None},
    {"NUL scan codes", kNul + "\x47" + kNul + "\x49" + kNul + "\x4B" + kNul + "\x4D" + kNul +
                           "\x4F" + kNul + "\x50" + kNul + "\x51",
     Ar, {"Home", "PageUp", "FocusGroupPane", "FocusAreaPane", "End", "LineDown", "PageDown"},
     Idle, false, None},
    {"sysop keys", kNul + "\x3B" + kNul + "\x3C" + kNul + "\x3D" + kNul + "\x3E" + kNul +
                       "\x43" + kNul + "\x85",
     Ar, {"Sysop59", "Sysop60", "Sysop61", "Sysop62", "Sysop67", "Sysop133"}, Idle, false,
     None},
    {"unknown scan code", kNul + "\x44", Ar, {}, Idle, false, None},
    {"NUL disarms and closes", "\x1B[2" + kNul + "\x48", Ar, {"LineDown", "LineUp"}, Idle,
     false, None},
    {"nothing for a while", P + P, Ar, {}, Idle, false, None},
    // The cursor keys of today's terminals (VT220, xterm, rxvt, BBS terminals).
    {"VT220 Home", "\x1B[1~", Ar, {"Home"}, Idle, false, None},
    {"rxvt Home", "\x1B[7~", Ar, {"Home"}, Idle, false, None},
    {"VT220 End", "\x1B[4~", Ar, {"End"}, Idle, false, None},
    {"rxvt End", "\x1B[8~", Ar, {"End"}, Idle, false, None},
    {"VT220 Page Up", "\x1B[5~", Ar, {"PageUp"}, Idle, false, None},
    {"VT220 Page Down", "\x1B[6~", Ar, {"PageDown"}, Idle, false, None},
    {"VT220 Insert does nothing", "\x1B[2~", Ar, {}, Idle, false, None},
    {"VT220 Delete does nothing", "\x1B[3~", Ar, {}, Idle, false, None},
    {"xterm End", "\x1B[F", Ar, {"End"}, Idle, false, None},
    {"BBS terminal Page Up", "\x1B[V", Ar, {"PageUp"}, Idle, false, None},
    {"BBS terminal Page Down", "\x1B[U", Ar, {"PageDown"}, Idle, false, None},
    {"application up", "\x1BOA", Ar, {"LineUp"}, Idle, false, None},
    {"application down", "\x1BOB", Ar, {"LineDown"}, Idle, false, None},
    {"application right", "\x1BOC", G, {"FocusAreaPane"}, Idle, false, None},
    {"application left", "\x1BOD", Ar, {"FocusGroupPane"}, Idle, false, None},
    {"application Home", "\x1BOH", Ar, {"Home"}, Idle, false, None},
    {"application End", "\x1BOF", Ar, {"End"}, Idle, false, None},
    // The application keypad: its digits as the keypad's, but its 7 is rxvt's End.
    {"application keypad", "\x1BOq\x1BOr\x1BOs\x1BOt\x1BOv\x1BOx\x1BOy", Ar,
     {"End", "LineDown", "PageDown", "FocusGroupPane", "FocusAreaPane", "LineUp", "PageUp"},
     Idle, false, None},
    {"application keypad 7 is End", "\x1BOw", Ar, {"End"}, Idle, false, None},
    {"application keypad 5 and 0 do nothing", "\x1BOu\x1BOp", Ar, {}, Idle, false, None},
    {"Alt application keypad 2", "\x1B\x1BOr", Ar, {"LineDown"}, Idle, false, None},
    {"application keypad letters alone", "pqrstuvwxy", Ar, {}, Idle, false, None},
    {"Ctrl up", "\x1B[1;5A", Ar, {"LineUp"}, Idle, false, None},
    {"Shift down", "\x1B[1;2B", Ar, {"LineDown"}, Idle, false, None},
    {"Alt right", "\x1B[1;3C", G, {"FocusAreaPane"}, Idle, false, None},
    {"Ctrl left", "\x1B[1;5D", Ar, {"FocusGroupPane"}, Idle, false, None},
    {"Ctrl Home", "\x1B[1;5H", Ar, {"Home"}, Idle, false, None},
    {"Meta Ctrl End", "\x1B[1;13F", Ar, {"End"}, Idle, false, None},
    {"Ctrl Page Up", "\x1B[5;5~", Ar, {"PageUp"}, Idle, false, None},
    {"Shift Page Down", "\x1B[6;2~", Ar, {"PageDown"}, Idle, false, None},
    {"Ctrl Home, VT220 style", "\x1B[1;5~", Ar, {"Home"}, Idle, false, None},
    {"Shift End, rxvt style", "\x1B[8;2~", Ar, {"End"}, Idle, false, None},
    {"Ctrl Insert does nothing", "\x1B[2;5~", Ar, {}, Idle, false, None},
    {"the longest key", "\x1B[6;16~", Ar, {"PageDown"}, Idle, false, None},
    {"keys in a row", "\x1B[5~\x1B[6~\x1BOA\x1B[1;5B\x1B[V", Ar,
     {"PageUp", "PageDown", "LineUp", "LineDown", "PageUp"}, Idle, false, None},
    {"a key after a 25 count", "\x1B[25\x1B[5~", Ar, {"PageUp"}, Idle, false, None},

    // Under way: held until the next byte, however long it takes.
    {"held 8", "\x1B[8", Ar, {}, Armed, false, None, "[8"},
    {"held modifier", "\x1B[1;5", Ar, {}, Armed, false, None, "[1;5"},
    {"held longest", "\x1B[6;16", Ar, {}, Armed, false, None, "[6;16"},
    {"ESC O open", "\x1BO", Ar, {}, Armed, false, None, "O"},
    // Not such a key: the bytes do what the classic rules make of them.
    {"ESC [ 1 x", "\x1B[1x", Ar, {"End"}, Idle, false, None},
    {"ESC [ 1 ; x", "\x1B[1;x", Ar, {"End"}, Idle, false, None},
    {"ESC [ 1 ; 5 x", "\x1B[1;5x", Ar, {"End"}, Idle, false, None},
    {"ESC [ 5 A", "\x1B[5A", Ar, {"LineUp"}, Idle, false, None},
    {"ESC [ 6 6 ~", "\x1B[66~", Ar, {"FocusAreaPane", "FocusAreaPane"}, Idle, false, None},
    {"ESC [ 5 5 ~", "\x1B[55~", Ar, {}, Idle, false, None},
    {"ESC [ 3 5 ~", "\x1B[35~", Ar, {"PageDown"}, Idle, false, None},
    {"ESC [ 1 0 ~", "\x1B[10~", Ar, {"End"}, Idle, false, None},
    {"one byte too many", "\x1B[6;167", Ar, {"FocusAreaPane", "End", "FocusAreaPane", "Home"},
     Idle, false, None},
    {"held 1, then a sequence", "\x1B[1\x1B[A", Ar, {"End", "LineUp"}, Idle, false, None},
    {"held 1, then ESC ESC", "\x1B[1\x1B\x1B" + P, Ar, {"End", "HandBackCurrent"}, Armed, false,
     None},
    {"held 1, then Enter", "\x1B[1\r", Ar, {"End", "HandBackSelected"}, Idle, false, None},
    {"held 1, then NUL Up", "\x1B[1" + kNul + "\x48", Ar, {"End", "LineUp"}, Idle, false, None},
    {"ESC O z", "\x1BOz", Ar, {}, Idle, false, None},
    {"ESC O 8 is keypad 8", "\x1BO8x", Ar, {"LineUp"}, Idle, false, None},
    {"ESC O 5 ESC ESC", "\x1BO5\x1B\x1B" + P, Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC O ESC ESC", "\x1BO\x1B\x1B" + P, Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC x O A", "\x1BxOA", Ar, {}, Idle, false, None},
    {"ESC [ O A", "\x1B[OA", Ar, {}, Idle, false, None},
    {"letters without ESC", "OAFUVIGPQRS~", Ar, {}, Idle, false, None},
    // Function keys do nothing, with or without a modifier; the classic sequences that
    // begin alike keep their effect.
    {"VT220 F1", "\x1B[11~", Ar, {}, Idle, false, None},
    {"PuTTY F4", "\x1B[14~", G, {}, Idle, false, None},
    {"VT220 F5", "\x1B[15~", Ar, {}, Idle, false, None},
    {"VT220 F12", "\x1B[24~", Ar, {}, Idle, false, None},
    {"VT220 F13", "\x1B[25~", Ar, {}, Idle, false, None},
    {"VT220 F14", "\x1B[26~", Ar, {}, Idle, false, None},
    {"VT220 F20", "\x1B[34~", Ar, {}, Idle, false, None},
    {"ESC [ 2 2 ~", "\x1B[22~", Ar, {}, Idle, false, None},
    {"Shift F5", "\x1B[15;2~", Ar, {}, Idle, false, None},
    {"the longest function key", "\x1B[24;16~", Ar, {}, Idle, false, None},
    {"xterm F1 to F4", "\x1BOP\x1BOQ\x1BOR\x1BOS", Ar, {}, Idle, false, None},
    {"xterm Ctrl F1", "\x1B[1;5P", Ar, {}, Idle, false, None},
    {"xterm Shift F4", "\x1B[1;2S", Ar, {}, Idle, false, None},
    {"old xterm Shift F2", "\x1BO2Q", Ar, {}, Idle, false, None},
    {"old xterm Ctrl Shift F3", "\x1BO6R", Ar, {}, Idle, false, None},
    {"Linux console F1 to F5", "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E", Ar, {}, Idle, false,
     None},
    {"a key after a function key", "\x1B[15~\x1B[A", Ar, {"LineUp"}, Idle, false, None},
    {"ESC [ 1 9 x", "\x1B[19x", Ar, {"End", "PageUp"}, Idle, false, None},
    {"ESC [ 2 5 ; x", "\x1B[25;x", Ar, {}, Idle, false, None},
    {"ESC [ [ x", "\x1B[[x", Ar, {}, Idle, false, None},
    {"ESC [ [ ESC ESC", "\x1B[[\x1B\x1B" + P, Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC [ 1 ; 5 Q x", "\x1B[1;5Qx", Ar, {}, Idle, false, None},
    // The paging keys of SCO-mode keyboards.
    {"SCO Page Up", "\x1B[I", Ar, {"PageUp"}, Idle, false, None},
    {"SCO Page Down", "\x1B[G", Ar, {"PageDown"}, Idle, false, None},
    // Under way until the next byte or the pause.
    {"held 2 6", "\x1B[26", Ar, {}, Armed, false, None, "[26"},
    {"held function key", "\x1B[24;16", Ar, {}, Armed, false, None, "[24;16"},
    {"held after ESC O", "\x1BO5", Ar, {}, Armed, false, None, "O5"},
    {"held after ESC [ [", "\x1B[[", Ar, {}, Armed, false, None, "[["},
    // xterm's modifier runs from 2 to 16, a function key's number from 11 to 34.
    {"modifier 1", "\x1B[1;1A", Ar, {"End", "End"}, Idle, false, None},
    {"modifier 17", "\x1B[1;17A", Ar, {"End", "End", "Home"}, Idle, false, None},
    {"F-key number 35", "\x1B[35~", Ar, {"PageDown"}, Idle, false, None},
    // rxvt and urxvt: "$" Shift, "^" Ctrl, "@" both in place of the "~"; lower-case
    // finals for the arrows with Shift (after "[") or Ctrl (after "O").
    {"rxvt Ctrl F1", "\x1B[11^", Ar, {}, Idle, false, None},
    {"rxvt Shift F11", "\x1B[23$", Ar, {}, Idle, false, None},
    {"rxvt Ctrl Shift F5", "\x1B[15@", Ar, {}, Idle, false, None},
    {"rxvt Shift End", "\x1B[8$", Ar, {"End"}, Idle, false, None},
    {"rxvt Ctrl Page Up", "\x1B[5^", Ar, {"PageUp"}, Idle, false, None},
    {"rxvt Ctrl Shift Home", "\x1B[7@", Ar, {"Home"}, Idle, false, None},
    {"rxvt Shift Page Down", "\x1B[6$", Ar, {"PageDown"}, Idle, false, None},
    {"rxvt Shift Insert, Ctrl Delete", "\x1B[2$\x1B[3^", Ar, {}, Idle, false, None},
    {"rxvt Shift arrows", "\x1B[a\x1B[b\x1B[c\x1B[d", Ar,
     {"LineUp", "LineDown", "FocusAreaPane", "FocusGroupPane"}, Idle, false, None},
    {"rxvt Ctrl arrows", "\x1BOa\x1BOb\x1BOc\x1BOd", Ar,
     {"LineUp", "LineDown", "FocusAreaPane", "FocusGroupPane"}, Idle, false, None},
    {"rxvt final without a key", "\x1B[9^", Ar, {"PageUp"}, Idle, false, None},
    {"lower-case letters alone", "abcd$^@", Ar, {}, Idle, false, None},
    // Alt held with a key: PuTTY sends ESC before the key's own ESC, in one write. The
    // key then acts as it does alone; a second ESC that nothing continues within the
    // pause is still Esc Esc, and so is one that anything else follows.
    {"Alt Down", "\x1B\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    {"Alt Left", "\x1B\x1B[D", Ar, {"FocusGroupPane"}, Idle, false, None},
    {"Alt F5", "\x1B\x1B[15~", Ar, {}, Idle, false, None},
    {"Alt Page Down", "\x1B\x1B[6~", Ar, {"PageDown"}, Idle, false, None},
    {"Alt page count", "\x1B\x1B[25B", Ar, {"PageDown"}, Idle, false, None},
    {"Alt Up, application mode", "\x1B\x1BOA", Ar, {"LineUp"}, Idle, false, None},
    {"Alt F1, application mode", "\x1B\x1BOP", Ar, {}, Idle, false, None},
    {"Alt [ alone", "\x1B\x1B[x", Ar, {}, Idle, false, None},
    {"Alt Down twice", "\x1B\x1B[B\x1B\x1B[B", Ar, {"LineDown", "LineDown"}, Idle, false,
     None},
    {"ESC, pause, Down", "\x1B" + P + "\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    {"ESC, pause, F5", "\x1B" + P + "\x1B[15~", Ar, {}, Idle, false, None},
    {"ESC, pause, ESC, pause", "\x1B" + P + "\x1B" + P, Ar, {"HandBackCurrent"}, Armed,
     false, None},
    {"ESC ESC, pause, [ B", "\x1B\x1B" + P + "[B", Ar, {"HandBackCurrent"}, Armed, false,
     None},
    {"ESC ESC x", "\x1B\x1Bx", Ar, {"HandBackCurrent"}, Armed, false, None},
    // A second ESC with an ESC after it is Esc Esc only once that ESC begins no key: a
    // lone Esc and then Alt with a key is the key.
    {"ESC ESC ESC, pause", "\x1B\x1B\x1B" + P, Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC ESC ESC x", "\x1B\x1B\x1Bx", Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC ESC ESC ESC", "\x1B\x1B\x1B\x1B", Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC ESC ESC held", "\x1B\x1B\x1B", Ar, {}, Armed, false, None, "\x1B\x1B"},
    {"ESC, pause, Alt Down", "\x1B" + P + "\x1B\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    {"ESC, pause, Alt F5, Up", "\x1B" + P + "\x1B\x1B[15~\x1B[A", Ar, {"LineUp"}, Idle,
     false, None},
    {"ESC, pause, Alt Up, application mode", "\x1B" + P + "\x1B\x1BOA", Ar, {"LineUp"}, Idle,
     false, None},
    {"Esc and Alt Down together", "\x1B\x1B\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    {"ESC, pause, ESC ESC, pause", "\x1B" + P + "\x1B\x1B" + P, Ar, {"HandBackCurrent"},
     Armed, false, None},
    {"ESC ESC Enter", "\x1B\x1B\r", Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC ESC NUL Up", "\x1B\x1B" + kNul + "\x48", Ar, {"HandBackCurrent"}, Armed, false,
     None},
    {"ESC ESC held", "\x1B\x1B", Ar, {}, Armed, false, None, "\x1B"},
    // Held forms settle after the pause: a held "2" is Down, a "25" count pages
    // nothing, other held bytes act as the classic rules read them; the open ESC "["
    // stays open for the classic rules.
    {"ESC [ 2, pause", "\x1B[2" + P, Ar, {"LineDown"}, Idle, true, None},
    {"ESC [ 2, pause, A", "\x1B[2" + P + "A", Ar, {"LineDown", "LineUp"}, Idle, false, None},
    {"ESC [ 2 5, pause", "\x1B[25" + P, Ar, {}, Idle, true, None},
    {"ESC [ 2 5, pause, B", "\x1B[25" + P + "B", Ar, {"LineDown"}, Idle, false, None},
    {"ESC [ 2 6, pause", "\x1B[26" + P, G, {"LineDown", "FocusAreaPane"}, Idle, false, None},
    {"ESC [ 5 2, pause", "\x1B[52" + P, Ar, {"LineDown"}, Idle, true, None},
    {"ESC [ 5 2 5 B", "\x1B[525B", Ar, {"PageDown"}, Idle, false, None},
    {"ESC [ 6, pause", "\x1B[6" + P, G, {"FocusAreaPane"}, Idle, false, None},
    {"ESC [ 1 ; 5, pause", "\x1B[1;5" + P, Ar, {"End"}, Idle, false, None},
    {"ESC O 8, pause", "\x1BO8" + P, Ar, {"LineUp"}, Idle, false, None},
    {"ESC O, pause, A", "\x1BO" + P + "A", Ar, {}, Idle, false, None},
    {"ESC [ [, pause, A", "\x1B[[" + P + "A", Ar, {}, Idle, false, None},
    {"ESC [, pause, A", "\x1B[" + P + "A", Ar, {"LineUp"}, Idle, false, None},
    {"a whole key, pause", "\x1B[6~" + P, Ar, {"PageDown"}, Idle, false, None},
    // Once bytes after ESC "[" went to the classic rules, the rest of that sequence is
    // theirs too: no key of today's terminals begins inside it.
    {"ESC [ 5 5 I", "\x1B[55I", Ar, {}, Idle, false, None},
    {"ESC [ 5 5 4 ~", "\x1B[554~", Ar, {"FocusGroupPane"}, Idle, false, None},
    {"ESC [ 5, pause, 1 ~", "\x1B[5" + P + "1~", Ar, {"End"}, Idle, false, None},
    {"ESC [ 5, pause, 5 ~", "\x1B[5" + P + "5~", Ar, {}, Idle, false, None},
    {"ESC [ 5 5 [ A", "\x1B[55[A", Ar, {}, Idle, false, None},
    {"ESC [ 5, pause, then a key", "\x1B[5" + P + "\x1B[5~", Ar, {"PageUp"}, Idle, false,
     None},
};

void ExpectLeftBehind(const DecoderState& decoder, const Case& c) {
  EXPECT_EQ(decoder.Escape, c.escape);
  EXPECT_EQ(decoder.CsiOpen, c.csi_open);
  EXPECT_EQ(decoder.Digits, c.digits);
  // After a hand-back the loop ends, and what came after it is never read.
  if (!c.events.empty() && IsHandBack(c.events.back())) return;
  EXPECT_EQ(std::string(decoder.Pending.begin(), decoder.Pending.begin() + decoder.PendingCount),
            c.pending);
}

// Every row fed whole, and byte by byte 249 ms apart (one less than the pause): the
// same events, the same state left behind.
TEST(KeyDecoder, Sequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DecoderState whole;
    EXPECT_EQ(Decode(whole, c.focus, c.bytes), c.events);
    ExpectLeftBehind(whole, c);
    DecoderState split;
    EXPECT_EQ(Decode(split, c.focus, c.bytes, kKeyPauseMs - 1), c.events) << "byte by byte";
    ExpectLeftBehind(split, c);
  }
}

// Whatever waits on its next byte waits the pause and no longer: 249 ms after the last
// byte a pass that finds nothing changes nothing, at 250 ms the passes settle it. A lone
// ESC, and an ESC "[" whose classic sequence was begun, wait as long as it takes.
TEST(KeyDecoder, ThePauseIsABoundaryPair) {
  struct PausedCase {
    const char* name;
    std::string bytes;
    bool under_way;
    Events settled;
  };
  const PausedCase cases[] = {
      {"ESC [ 6", "\x1B[6", true, {"FocusAreaPane"}},
      {"ESC [ 2", "\x1B[2", true, {"LineDown"}},
      {"ESC [ 2 5", "\x1B[25", true, {}},
      {"ESC [ 2 6", "\x1B[26", true, {"LineDown", "FocusAreaPane"}},
      {"ESC [ 5 2", "\x1B[52", true, {"LineDown"}},
      {"ESC [ 1 ; 5", "\x1B[1;5", true, {"End"}},
      {"ESC [", "\x1B[", true, {}},
      {"ESC O", "\x1BO", true, {}},
      {"ESC ESC", "\x1B\x1B", true, {"HandBackCurrent"}},
      {"ESC ESC ESC", "\x1B\x1B\x1B", true, {"HandBackCurrent"}},
      {"ESC", "\x1B", false, {}},
      {"ESC [ 5 5", "\x1B[55", false, {}},
      {"a whole key", "\x1B[6~", false, {}},
  };
  for (const PausedCase& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderState decoder;
    decoder.LastByteMs = 1000;
    Decode(decoder, ListFocus::AreaPane, c.bytes);
    ASSERT_TRUE(KeyWantsByte(decoder));
    const DecoderState before = decoder;
    auto unchanged = [&] {
      EXPECT_EQ(decoder.Escape, before.Escape);
      EXPECT_EQ(decoder.CsiOpen, before.CsiOpen);
      EXPECT_EQ(decoder.Digits, before.Digits);
      EXPECT_EQ(decoder.PendingCount, before.PendingCount);
    };
    if (!c.under_way) {
      EXPECT_EQ(KeyPauseLeft(decoder, 1250), kWaitWithoutLimit);
      EXPECT_EQ(Describe(DecodeKeyPass(decoder, ListFocus::AreaPane, kNoKey, 1250)), "");
      unchanged();
      continue;
    }
    EXPECT_EQ(KeyPauseLeft(decoder, 1000), kKeyPauseMs);
    EXPECT_EQ(KeyPauseLeft(decoder, 1249), 1u);
    EXPECT_EQ(Describe(DecodeKeyPass(decoder, ListFocus::AreaPane, kNoKey, 1249)), "");
    unchanged();
    EXPECT_TRUE(KeyWantsByte(decoder));
    EXPECT_EQ(KeyPauseLeft(decoder, 1250), 0u);
    Events settled;
    while (KeyPauseLeft(decoder, 1250) != kWaitWithoutLimit &&
           (settled.empty() || !IsHandBack(settled.back())))
      Append(settled, DecodeKeyPass(decoder, ListFocus::AreaPane, kNoKey, 1250));
    EXPECT_EQ(settled, c.settled);
  }
}

// The pause counts from the last byte, across the timer's wrap.
TEST(KeyDecoder, ThePauseAcrossTheTimersWrap) {
  DecoderState decoder;
  // Only the state matters here: the held "1" keeps a key under way, without which KeyPauseLeft
  // would answer kWaitWithoutLimit.
  Decode(decoder, ListFocus::AreaPane, "\x1B[1");
  // The last byte comes 100 ms before the counter returns to 0. At 149 the unsigned difference is
  // 249, which leaves 1 ms, and at 150 it is 250, which leaves none. Comparing the two times
  // directly would go wrong here, as the later one is the smaller number.
  decoder.LastByteMs = UINT32_MAX - 99;
  EXPECT_EQ(KeyPauseLeft(decoder, 149), 1u);
  EXPECT_EQ(KeyPauseLeft(decoder, 150), 0u);
}

}  // namespace
}  // namespace vanto::testing
