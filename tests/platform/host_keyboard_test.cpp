/*
 * Feeds terminal input to a HostKeyboardDecoder and checks the PC key bytes it queues: ASCII,
 * CP437 characters, and a 0 followed by a scan code for extended keys. HostKeyboardFeed adds bytes
 * and keeps an incomplete sequence in the decoder, HostKeyboardPending tells whether one is held,
 * and HostKeyboardExpire gives it up as plain keys once the time passed in reaches 50 ms. The
 * tests read the queue through Keys, which also empties it, so a second look shows just what came
 * later.
 */
#include "platform/host_keyboard.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

using std::chrono::milliseconds;

std::vector<uint8_t> Keys(HostKeyboardDecoder& decoder) {
  std::vector<uint8_t> keys(decoder.keys.begin(), decoder.keys.end());
  decoder.keys.clear();
  return keys;
}

// Extended(72), the up arrow, is the pair {0, 72}. As 0 introduces such a pair, a NUL typed at the
// terminal has to be dropped, or the next key would be read as a scan code.
std::vector<uint8_t> Extended(uint8_t scan_code) { return {0, scan_code}; }

struct KeyCase {
  std::string name;
  std::string bytes;
  // The complete expected queue; an empty list means the input must be swallowed without leaving a
  // key.
  std::vector<uint8_t> keys;
};

// Modifiers are ignored, so "\x1B[1;5A" gives the same 72 as "\x1B[A". Characters whose CP437
// place is a control code give no key: the arrow U+2190 would otherwise act as Esc. In broken
// UTF-8 the stray bytes go and the letter between them stays. A control byte inside a sequence
// discards the sequence but is itself kept, so ESC [ 1 CR leaves only 13.
TEST(HostKeyboard, TerminalBytesBecomePcKeys) {
  const std::vector<KeyCase> cases = {
      {"printable", "aZ5 ~", {'a', 'Z', '5', ' ', '~'}},
      {"enter", "\r", {13}},
      {"backspace as DEL", "\x7F", {8}},
      {"backspace as BS", "\b", {8}},
      {"tab", "\t", {9}},
      {"ctrl-c and ctrl-z are keys", "\x03\x1A", {3, 26}},
      {"NUL is dropped", std::string(1, '\0') + "a", {'a'}},
      {"utf-8 mapped back", "\xC3\xA9\xE2\x96\xA0\xC2\xA0", {0x82, 0xFE, 0xFF}},
      {"no cp437 byte", "\xE2\x82\xAC" "a", {'a'}},
      {"a control glyph typed is no control key", "\xE2\x86\x90\xE2\x98\xBA", {}},
      {"broken utf-8", "\xC3" "a\xA9", {'a'}},
      {"up", "\x1B[A", Extended(72)},
      {"down", "\x1B[B", Extended(80)},
      {"right", "\x1B[C", Extended(77)},
      {"left", "\x1B[D", Extended(75)},
      {"ss3 up", "\x1BOA", Extended(72)},
      {"ss3 left", "\x1BOD", Extended(75)},
      {"modified up", "\x1B[1;5A", Extended(72)},
      {"home", "\x1B[H", Extended(71)},
      {"ss3 home", "\x1BOH", Extended(71)},
      {"vt home", "\x1B[1~", Extended(71)},
      {"rxvt home", "\x1B[7~", Extended(71)},
      {"end", "\x1B[F", Extended(79)},
      {"ss3 end", "\x1BOF", Extended(79)},
      {"vt end", "\x1B[4~", Extended(79)},
      {"rxvt end", "\x1B[8~", Extended(79)},
      {"page up", "\x1B[5~", Extended(73)},
      {"page down", "\x1B[6~", Extended(81)},
      {"insert", "\x1B[2~", Extended(82)},
      {"delete", "\x1B[3~", Extended(83)},
      {"F1 ss3", "\x1BOP", Extended(59)},
      {"F2 ss3", "\x1BOQ", Extended(60)},
      {"F3 ss3", "\x1BOR", Extended(61)},
      {"F4 ss3", "\x1BOS", Extended(62)},
      {"F1 vt", "\x1B[11~", Extended(59)},
      {"F4 vt", "\x1B[14~", Extended(62)},
      {"F5", "\x1B[15~", Extended(63)},
      {"F6", "\x1B[17~", Extended(64)},
      {"F7", "\x1B[18~", Extended(65)},
      {"F8", "\x1B[19~", Extended(66)},
      {"F9", "\x1B[20~", Extended(67)},
      {"F10", "\x1B[21~", Extended(68)},
      {"F11", "\x1B[23~", Extended(133)},
      {"F12", "\x1B[24~", Extended(134)},
      {"shift F1", "\x1B[1;2P", Extended(59)},
      {"modified F5", "\x1B[15;5~", Extended(63)},
      {"linux console F1", "\x1B[[A", Extended(59)},
      {"linux console F5", "\x1B[[E", Extended(63)},
      {"keypad digits in application mode", "\x1BOp\x1BOx\x1BOy", {'0', '8', '9'}},
      {"keypad enter", "\x1BOM", {13}},
      {"keys in a row", "a\x1B[Ab", {'a', 0, 72, 'b'}},
      {"esc before a sequence", "\x1B\x1B[B", {27, 0, 80}},
      {"esc before a letter", "\x1Bx", {27, 'x'}},
      {"esc before a character", "\x1B\xC3\xA9", {27, 0x82}},
      {"focus report", "\x1B[I\x1B[O", {}},
      {"mouse report", "\x1B[<0;12;5M", {}},
      {"bracketed paste", "\x1B[200~hi\x1B[201~", {'h', 'i'}},
      {"unknown number", "\x1B[99~\x1B[Z", {}},
      {"a sequence broken by a control byte", "\x1B[1\r", {13}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostKeyboardDecoder whole;
    HostKeyboardFeed(whole, c.bytes);
    EXPECT_EQ(Keys(whole), c.keys);
    // Every case is complete input, so nothing may be left waiting for the timeout.
    EXPECT_FALSE(HostKeyboardPending(whole));
    HostKeyboardDecoder bytewise;
    // Reads can split input anywhere, so one byte per call must give the same keys as a single
    // call. This fails if the decoder looks ahead within one buffer instead of keeping its state.
    for (char byte : c.bytes) HostKeyboardFeed(bytewise, std::string_view(&byte, 1));
    EXPECT_EQ(Keys(bytewise), c.keys);
  }
}

TEST(HostKeyboard, LoneEscapeIsAKeyAfterFiftyMilliseconds) {
  HostKeyboardDecoder decoder;
  HostKeyboardFeed(decoder, "\x1B");
  // The two calls with 49 and 50 pin the limit as inclusive: at 49 ms the Esc is still held, at 50
  // ms it is a key.
  HostKeyboardExpire(decoder, milliseconds{49});
  EXPECT_TRUE(decoder.keys.empty());
  EXPECT_TRUE(HostKeyboardPending(decoder));
  HostKeyboardExpire(decoder, milliseconds{50});
  EXPECT_EQ(Keys(decoder), std::vector<uint8_t>{27});
  EXPECT_FALSE(HostKeyboardPending(decoder));
  // The Esc was handed out above, so a later timeout finds nothing and must not produce a second
  // one.
  HostKeyboardExpire(decoder, milliseconds{500});
  EXPECT_TRUE(decoder.keys.empty());
}

TEST(HostKeyboard, SequenceCompletedInTimeIsOneKey) {
  HostKeyboardDecoder decoder;
  HostKeyboardFeed(decoder, "\x1B");
  HostKeyboardExpire(decoder, milliseconds{49});
  HostKeyboardFeed(decoder, "[");
  // The 10 ms must not be added to the earlier 49; a total of 59 would pass the limit and split
  // the arrow into Esc, '[' and 'A'.
  HostKeyboardExpire(decoder, milliseconds{10});
  HostKeyboardFeed(decoder, "A");
  EXPECT_EQ(Keys(decoder), Extended(72));
}

// Giving up on time keeps the bytes, unlike a sequence broken by a control byte: ESC [ 1 ; 5 comes
// out as five keys, so someone who typed them by hand loses nothing.
TEST(HostKeyboard, UnfinishedSequenceGivenUpBecomesPlainKeys) {
  struct Case { std::string bytes; std::vector<uint8_t> keys; };
  const std::vector<Case> cases = {
      {"\x1B[", {27, '['}},
      {"\x1BO", {27, 'O'}},
      {"\x1B[1;5", {27, '[', '1', ';', '5'}},
      {"\x1B\x1B", {27, 27}},
  };
  for (const Case& c : cases) {
    // PrintToString makes the escape bytes readable in a failure message.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    HostKeyboardDecoder decoder;
    HostKeyboardFeed(decoder, c.bytes);
    HostKeyboardExpire(decoder, milliseconds{49});
    // Asks for fewer keys rather than none, because with two Escs the first may come out as soon
    // as the second arrives. The queue is not emptied here, so the final check covers early and
    // late keys together.
    ASSERT_LT(decoder.keys.size(), c.keys.size());
    HostKeyboardExpire(decoder, milliseconds{50});
    EXPECT_EQ(Keys(decoder), c.keys);
  }
}

TEST(HostKeyboard, Utf8SplitAcrossReads) {
  HostKeyboardDecoder decoder;
  // Two of the three bytes of U+2588; they must neither produce keys nor be lost before the third
  // arrives.
  HostKeyboardFeed(decoder, "\xE2\x96");
  EXPECT_TRUE(decoder.keys.empty());
  HostKeyboardFeed(decoder, "\x88");
  EXPECT_EQ(Keys(decoder), std::vector<uint8_t>{0xDB});  // the full block
}

}  // namespace
}  // namespace vanto::testing
