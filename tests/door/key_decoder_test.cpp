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

// Feeds the bytes as the loop does: bytes the decoder gives back come before the next
// byte, one at a time, and an extended key takes the next byte as its scan code at once.
std::vector<std::string> Decode(DecoderState& decoder, ListFocus focus,
                                const std::string& bytes) {
  std::vector<std::string> events;
  size_t next = 0;
  // Replay keeps the loop running after the last input byte, since a key that breaks off at the
  // end of the text may still have bytes to give back. For ESC [ 8 x the LineUp of the 8 is known
  // only once the x has been read. The loop therefore ends only when the decoder has nothing more
  // to replay.
  while (next < bytes.size() || ReplayPending(decoder)) {
    // Only the DecodeKey branch advances the input position. In ESC [ 1 ESC ESC the 1 is held
    // until the next byte rules out a longer key, and its End has to be reported before the
    // HandBackCurrent of the two ESCs.
    KeyOutcome outcome = ReplayPending(decoder)
                             ? DecodeReplayedKey(decoder, focus)
                             : DecodeKey(decoder, focus, static_cast<uint8_t>(bytes[next++]));
    // One outcome can carry two moves: the LineDown of a "2" that was waiting, and the effect of
    // the byte that released it. The older move goes first, so ESC [ 2 C gives LineDown and then
    // FocusAreaPane. It is recorded before the outcome can be overwritten below, or a LineDown
    // arriving together with ReadExtended would be lost.
    if (outcome.held_line_down) events.push_back("LineDown");
    if (outcome.effect == KeyEffect::ReadExtended) {
      // The scan code skips DecodeKey, where the same value would be read as a character: 0x48
      // after a NUL is cursor up, but as a byte it is the letter H, which ends ESC [ H as Home.
      // With no byte left, kNoKey stands in, and the lone NUL row expects no event from it.
      uint8_t scan = next < bytes.size() ? static_cast<uint8_t>(bytes[next++]) : kNoKey;
      outcome = DecodeExtendedKey(scan);
    }
    std::string event = Describe(outcome);
    if (!event.empty()) events.push_back(event);
  }
  return events;
}

using Events = std::vector<std::string>;
// A NUL inside a plain literal would end the text when it is converted to std::string, so rows
// with extended keys are joined from this one-character string. It has to stay above kCases,
// because objects in one source file are initialised in the order of their definitions.
const std::string kNul(1, '\0');

// One row: the bytes fed to a new decoder, the events they must give, and the state they must
// leave. The last two fields have defaults, so a row that ends with no key under way can stop
// after digits.
struct Case {
  const char* name;
  std::string bytes;
  // Stays the same for the whole row, as Decode reports actions without applying them. ESC [ 6 6 ~
  // can thus give FocusAreaPane twice. The pane matters for Enter: HandBackSelected on the area
  // pane, FocusAreaPane on the group pane.
  ListFocus focus;
  Events events;
  // Armed whenever the row ends in ESC, even after ESC ESC: the decoder only asks for the
  // hand-back. HandedBack is what the hand-back tests find after HandBack itself has run, so no
  // row here expects it.
  EscapeState escape;  // left behind
  bool csi_open;
  // A digit can wait in two places. After ESC [ 8 it is in held and digits is None, as a longer
  // key may still follow. After ESC [ 2 5 2 the last 2 can no longer begin such a key, so it waits
  // as PageDigits::Two with held empty.
  PageDigits digits;
  std::string held = "";  // bytes of a key of today's terminals under way
  // Separate from csi_open: ESC O 5 leaves "5" held with this flag set and csi_open false, whereas
  // ESC [ [ leaves "[" held with csi_open true.
  bool ss3_open = false;
};

const ListFocus G = ListFocus::GroupPane;
const ListFocus Ar = ListFocus::AreaPane;
const EscapeState Idle = EscapeState::Idle;
const EscapeState Armed = EscapeState::Armed;
// This is the PageDigits value, not KeyEffect::None, which Describe spells out in full.
const PageDigits None = PageDigits::None;

// Many rows differ only in their last byte, because that byte decides what the digits meant: ESC [
// 2 6 ~ is a function key and gives nothing, ESC [ 2 6 x falls back to keypad 2 and 6, and ESC [ 2
// 6 alone stays held. When adding a row, split the literal after "\x1B" if the next character is a
// digit or a letter from A to F, as in "\x1B" "A"; otherwise the compiler reads that character as
// part of the hexadecimal escape.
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
    {"ESC ESC", "\x1B\x1B", Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC x ESC", "\x1Bx\x1B", Ar, {}, Armed, false, None},
    {"ESC [ ESC", "\x1B[\x1B", Ar, {}, Armed, false, None},
    {"ESC ESC on the group pane", "\x1B\x1B", G, {"HandBackCurrent"}, Armed, false, None},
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
    {"no key", "\xFF\xFF", Ar, {}, Idle, false, None},
    {"no key keeps ESC armed", "\x1B\xFF\x1B", Ar, {"HandBackCurrent"}, Armed, false, None},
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
    {"no key inside a held key", "\x1B[5\xFF~", Ar, {"PageUp"}, Idle, false, None},
    // Under way: held until the next byte, however long it takes.
    {"held 8", "\x1B[8", Ar, {}, Idle, true, None, "8"},
    {"held modifier", "\x1B[1;5", Ar, {}, Idle, true, None, "1;5"},
    {"held longest", "\x1B[6;16", Ar, {}, Idle, true, None, "6;16"},
    {"ESC O open", "\x1BO", Ar, {}, Idle, false, None, "", true},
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
    {"held 1, then ESC ESC", "\x1B[1\x1B\x1B", Ar, {"End", "HandBackCurrent"}, Armed, false, None},
    {"held 1, then Enter", "\x1B[1\r", Ar, {"End", "HandBackSelected"}, Idle, false, None},
    {"held 1, then NUL Up", "\x1B[1" + kNul + "\x48", Ar, {"End", "LineUp"}, Idle, false, None},
    {"ESC O x", "\x1BOx", Ar, {}, Idle, false, None},
    {"ESC O 8 is keypad 8", "\x1BO8x", Ar, {"LineUp"}, Idle, false, None},
    {"ESC O 5 ESC ESC", "\x1BO5\x1B\x1B", Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC O ESC ESC", "\x1BO\x1B\x1B", Ar, {"HandBackCurrent"}, Armed, false, None},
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
    {"ESC [ 2 6 x", "\x1B[26x", Ar, {"LineDown", "FocusAreaPane"}, Idle, false, None},
    {"ESC [ 1 9 x", "\x1B[19x", Ar, {"End", "PageUp"}, Idle, false, None},
    {"ESC [ 2 5 ; x", "\x1B[25;x", Ar, {}, Idle, false, None},
    {"ESC [ [ x", "\x1B[[x", Ar, {}, Idle, false, None},
    {"ESC [ [ ESC ESC", "\x1B[[\x1B\x1B", Ar, {"HandBackCurrent"}, Armed, false, None},
    {"ESC [ 1 ; 5 Q x", "\x1B[1;5Qx", Ar, {}, Idle, false, None},
    // The paging keys of SCO-mode keyboards.
    {"SCO Page Up", "\x1B[I", Ar, {"PageUp"}, Idle, false, None},
    {"SCO Page Down", "\x1B[G", Ar, {"PageDown"}, Idle, false, None},
    // Under way until the next byte or the pause.
    {"held 2 6", "\x1B[26", Ar, {}, Idle, true, None, "26"},
    {"held function key", "\x1B[24;16", Ar, {}, Idle, true, None, "24;16"},
    {"held after ESC O", "\x1BO5", Ar, {}, Idle, false, None, "5", true},
    {"held after ESC [ [", "\x1B[[", Ar, {}, Idle, true, None, "["},
};

TEST(KeyDecoder, Sequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new decoder for each row, so that an armed ESC or a held digit left by one row cannot
    // change the next.
    DecoderState decoder;
    EXPECT_EQ(Decode(decoder, c.focus, c.bytes), c.events);
    EXPECT_EQ(decoder.Escape, c.escape);
    EXPECT_EQ(decoder.CsiOpen, c.csi_open);
    EXPECT_EQ(decoder.Digits, c.digits);
    // Only the first HeldCount bytes count as held; whatever lies behind them in the array is not
    // compared.
    EXPECT_EQ(std::string(decoder.Held.begin(), decoder.Held.begin() + decoder.HeldCount), c.held);
    EXPECT_EQ(decoder.Ss3Open, c.ss3_open);
    EXPECT_FALSE(ReplayPending(decoder));
    // Decode passes bytes without saying which side they came from, and decoding alone must leave
    // this flag unset.
    EXPECT_FALSE(decoder.LocalKeySeen);
  }
}

// A key under way that no byte follows within the pause: its bytes do what the classic
// rules make of them, as if the key pass had ended there; then the bytes after it. A
// lone ESC, and ESC "[" with nothing held, wait as long as it takes.
TEST(KeyDecoder, AKeyUnderWayEndsAfterThePause) {
  // The bytes are split at the pause, and events lists what both parts give together, in order.
  // under_way says whether a key is still open when the pause begins, and so whether the pause has
  // anything to end.
  struct PausedCase {
    const char* name;
    std::string before;
    std::string after;
    bool under_way;
    Events events;
  };
  // The pause changes the meaning of equal bytes: ESC [ 6 ~ in one go is PageDown, but with a
  // pause before the ~ the 6 has already acted as keypad 6 and the ~ does nothing. ESC O is given
  // up at the pause, so a later A is a plain letter, while ESC [ stays open and the A still
  // completes cursor up.
  const PausedCase cases[] = {
      {"ESC [ 6", "\x1B[6", "", true, {"FocusAreaPane"}},
      {"ESC [ 1", "\x1B[1", "", true, {"End"}},
      {"ESC [ 2 6", "\x1B[26", "", true, {"LineDown", "FocusAreaPane"}},
      {"ESC [ 2 6, pause, ~", "\x1B[26", "~", true, {"LineDown", "FocusAreaPane"}},
      {"ESC [ 6, pause, ~", "\x1B[6", "~", true, {"FocusAreaPane"}},
      // The classic rules still hold a "2" or a "25" count until the next byte.
      {"ESC [ 2 5, pause, A", "\x1B[25", "A", true, {"PageUp"}},
      {"ESC [ 2, pause, ~", "\x1B[2", "~", true, {"LineDown"}},
      {"ESC [ 1 ; 5", "\x1B[1;5", "", true, {"End"}},
      {"ESC O 8", "\x1BO8", "", true, {"LineUp"}},
      {"ESC O, pause, A", "\x1BO", "A", true, {}},
      {"ESC [ [, pause, A", "\x1B[[", "A", true, {}},
      {"ESC [, pause, A", "\x1B[", "A", false, {"LineUp"}},
      {"ESC, pause, ESC", "\x1B", "\x1B", false, {"HandBackCurrent"}},
      {"a whole key", "\x1B[6~", "", false, {"PageDown"}},
  };
  for (const PausedCase& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderState decoder;
    Events events = Decode(decoder, ListFocus::AreaPane, c.before);
    EXPECT_EQ(KeyUnderWay(decoder), c.under_way);
    // Decode handles no times, so the arrival of the last byte is set by hand. The checks below
    // count from it and rest on a pause of 250 ms: 1249 is the last millisecond inside it and 1250
    // the first at its end. A different kKeyPauseMs needs different times here.
    decoder.LastByteMs = 1000;
    if (c.under_way) {
      EXPECT_EQ(KeyPauseLeft(decoder, 1000), kKeyPauseMs);
      EXPECT_EQ(KeyPauseLeft(decoder, 1249), 1u);
      // A call that comes too early must report false and also leave the key held, since the call
      // at 1250 still has to find it and return true.
      EXPECT_FALSE(EndKeyAfterPause(decoder, 1249));
      EXPECT_EQ(KeyPauseLeft(decoder, 1250), 0u);
    } else {
      // With no key under way there is no deadline, however much time has passed, so the wait for
      // input is not cut short on the decoder's account.
      EXPECT_EQ(KeyPauseLeft(decoder, 1250), kWaitWithoutLimit);
    }
    // The result tells whether a key was ended. The events do not come from this call: the held
    // bytes are only released for replay, and the next Decode turns them into moves.
    EXPECT_EQ(EndKeyAfterPause(decoder, 1250), c.under_way);
    EXPECT_FALSE(KeyUnderWay(decoder));
    // Needed even when after is empty, because Decode then still runs through the replayed bytes.
    // For ESC [ 2 6 this is where LineDown and FocusAreaPane appear.
    const Events later = Decode(decoder, ListFocus::AreaPane, c.after);
    events.insert(events.end(), later.begin(), later.end());
    EXPECT_EQ(events, c.events);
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
