// The Windows console's key records as the PC keys the door reads.
#include "platform/win32/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vanto {
namespace {

// Builds the record of one key press; the defaults stand for a single press without modifiers. A
// character of 0 means that the console supplied none, as for the arrow keys.
INPUT_RECORD Key(WORD virtual_key, wchar_t character, bool down = true, WORD repeats = 1,
                 DWORD modifiers = 0) {
  // Zeroed first, so the fields not set below, such as the scan code, have a known value.
  INPUT_RECORD record{};
  record.Event.KeyEvent.dwControlKeyState = modifiers;
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeats;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

TEST(ConsoleKeys, RecordsGiveThePcKeys) {
  struct Case {
    const char* name;
    INPUT_RECORD record;
    // Keys without a character give two bytes, 00h and a scan code. Their expected strings carry
    // an explicit length, because a plain literal would end at the leading NUL.
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a letter", Key('A', L'a'), "a"},
      {"Enter", Key(VK_RETURN, L'\r'), "\r"},
      {"Esc", Key(VK_ESCAPE, L'\x1B'), "\x1B"},
      // Wine's console on a terminal: Esc without a character, and a terminal's ESC ESC
      // as Alt+Esc.
      {"Esc without its character", Key(VK_ESCAPE, 0), "\x1B"},
      {"Alt+Esc", Key(VK_ESCAPE, L'\x1B', true, 1, LEFT_ALT_PRESSED), "\x1B\x1B"},
      {"the Alt key alone", Key(VK_MENU, 0, true, 1, LEFT_ALT_PRESSED), ""},
      {"Backspace", Key(VK_BACK, L'\b'), "\b"},
      {"Ctrl-C is a key", Key('C', L'\x03'), "\x03"},
      {"a CP437 letter", Key(0, L'\u00E4'), "\x84"},
      {"no CP437 byte", Key(0, L'\u20AC'), ""},
      {"Up", Key(VK_UP, 0), std::string("\0\x48", 2)},
      {"PgDn", Key(VK_NEXT, 0), std::string("\0\x51", 2)},
      {"Del, even with a character", Key(VK_DELETE, L'\x7F'), std::string("\0\x53", 2)},
      {"F1", Key(VK_F1, 0), std::string("\0\x3B", 2)},
      {"F10", Key(VK_F10, 0), std::string("\0\x44", 2)},
      {"F12", Key(VK_F12, 0), std::string("\0\x86", 2)},
      {"a release", Key('A', L'a', false), ""},
      {"a lone Shift", Key(VK_SHIFT, 0), ""},
      {"a repeated key", Key(VK_DOWN, 0, true, 2), std::string("\0\x50\0\x50", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The repeat count multiplies the whole key: Down with a count of 2 gives 00h 50h twice.
    // U+00E4 becomes its CP437 byte 84h, while the euro sign has none and gives nothing.
    EXPECT_EQ(ConsoleKeyBytes(c.record), c.bytes);
  }
  INPUT_RECORD mouse{};
  // Event is a union, so the type has to be checked before the key fields are read.
  mouse.EventType = MOUSE_EVENT;
  EXPECT_EQ(ConsoleKeyBytes(mouse), "");
}

}  // namespace
}  // namespace vanto
