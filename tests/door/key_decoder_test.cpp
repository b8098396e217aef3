// The key decoder alone: byte sequences in, moves, hand-backs and sysop keys out, and
// the sequence state left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/key_decoder.h"

namespace vanto::testing {
namespace {

std::string Describe(const KeyOutcome& outcome) {
  switch (outcome.effect) {
    case KeyEffect::None: return "";
    case KeyEffect::HandBackSelected: return "HandBackSelected";
    case KeyEffect::HandBackCurrent: return "HandBackCurrent";
    case KeyEffect::ReadExtended: return "ReadExtended";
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
  return "?";
}

// Feeds the bytes as the loop does: an extended key takes the next byte as its scan
// code at once.
std::vector<std::string> Decode(DecoderState& decoder, ListFocus focus,
                                const std::string& bytes) {
  std::vector<std::string> events;
  for (size_t i = 0; i < bytes.size(); ++i) {
    KeyOutcome outcome = DecodeKey(decoder, focus, static_cast<uint8_t>(bytes[i]));
    if (outcome.held_line_down) events.push_back("LineDown");
    if (outcome.effect == KeyEffect::ReadExtended) {
      uint8_t scan = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[++i]) : kNoKey;
      outcome = DecodeExtendedKey(scan);
    }
    std::string event = Describe(outcome);
    if (!event.empty()) events.push_back(event);
  }
  return events;
}

using Events = std::vector<std::string>;
const std::string kNul(1, '\0');

struct Case {
  const char* name;
  std::string bytes;
  ListFocus focus;
  Events events;
  EscapeState escape;  // left behind
  bool csi_open;
  PageDigits digits;
};

const ListFocus G = ListFocus::GroupPane;
const ListFocus Ar = ListFocus::AreaPane;
const EscapeState Idle = EscapeState::Idle;
const EscapeState Armed = EscapeState::Armed;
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
    {"held 2 then keypad 6", "\x1B[26", G, {"LineDown", "FocusAreaPane"}, Idle, false, None},
    {"held 2 twice", "\x1B[22", Ar, {"LineDown"}, Idle, true, PageDigits::Two},
    {"held 2 twice then down", "\x1B[22B", Ar, {"LineDown", "LineDown", "LineDown"}, Idle,
     false, None},
    {"open 25 count", "\x1B[25", Ar, {}, Idle, true, PageDigits::TwoFive},
    // A "25" count is dropped by the next byte unless it is the final letter.
    {"25 dropped by another byte", "\x1B[25x\x1B[A", Ar, {"LineUp"}, Idle, false, None},
    {"25 dropped by a typed 2", "\x1B[252", Ar, {}, Idle, true, PageDigits::Two},
    {"25 dropped by a second 5", "\x1B[255A", Ar, {"LineUp"}, Idle, false, None},
    {"25 dropped by ESC", "\x1B[25\x1B[B", Ar, {"LineDown"}, Idle, false, None},
    {"open sequence closed by a digit", "\x1B[8", Ar, {"LineUp"}, Idle, false, None},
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
};

TEST(KeyDecoder, Sequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DecoderState decoder;
    EXPECT_EQ(Decode(decoder, c.focus, c.bytes), c.events);
    EXPECT_EQ(decoder.Escape, c.escape);
    EXPECT_EQ(decoder.CsiOpen, c.csi_open);
    EXPECT_EQ(decoder.Digits, c.digits);
    EXPECT_FALSE(decoder.LocalKeySeen);
  }
}

}  // namespace
}  // namespace vanto::testing
