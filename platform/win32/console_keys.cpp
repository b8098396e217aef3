#include "platform/win32/console_keys.h"

#include <array>
#include <utility>

#include "platform/host_keyboard.h"
#include "screen/cp437.h"

namespace vanto {
namespace {

// Virtual keys with no character and their PC scan codes.
constexpr std::array<std::pair<WORD, uint8_t>, 22> kExtendedKeys{{
    {VK_HOME, scan::kHome},     {VK_UP, scan::kUp},         {VK_PRIOR, scan::kPageUp},
    {VK_LEFT, scan::kLeft},     {VK_RIGHT, scan::kRight},   {VK_END, scan::kEnd},
    {VK_DOWN, scan::kDown},     {VK_NEXT, scan::kPageDown}, {VK_INSERT, scan::kInsert},
    {VK_DELETE, scan::kDelete}, {VK_F1, scan::kF1},         {VK_F2, scan::kF1 + 1},
    {VK_F3, scan::kF1 + 2},     {VK_F4, scan::kF1 + 3},     {VK_F5, scan::kF1 + 4},
    {VK_F6, scan::kF1 + 5},     {VK_F7, scan::kF1 + 6},     {VK_F8, scan::kF1 + 7},
    {VK_F9, scan::kF1 + 8},     {VK_F10, scan::kF1 + 9},    {VK_F11, scan::kF11},
    {VK_F12, scan::kF12},
}};

std::string KeyBytes(const KEY_EVENT_RECORD& key) {
  // Keys that have a scan code of their own go by it, even where the console also
  // gives a character (Del as 0x7F on some keyboards).
  for (const auto& [virtual_key, scan_code] : kExtendedKeys) {
    if (key.wVirtualKeyCode == virtual_key) return std::string{'\0', static_cast<char>(scan_code)};
  }
  // Esc goes by its key, not its character: wine's console on a terminal gives it none.
  // Alt+Esc is what that console makes of a terminal's ESC ESC (Windows itself keeps
  // Alt+Esc for switching windows), so it is the two ESCs that Alt stands for.
  if (key.wVirtualKeyCode == VK_ESCAPE) {
    const bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    return alt ? std::string("\x1B\x1B") : std::string("\x1B");
  }
  const wchar_t character = key.uChar.UnicodeChar;
  if (character == 0) return {};
  const std::optional<uint8_t> byte = UnicodeToCp437(static_cast<char32_t>(character));
  if (!byte) return {};
  return std::string(1, static_cast<char>(*byte));
}

}  // namespace

std::string ConsoleKeyBytes(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return {};
  const std::string once = KeyBytes(record.Event.KeyEvent);
  std::string bytes;
  const WORD repeats = record.Event.KeyEvent.wRepeatCount == 0 ? 1 : record.Event.KeyEvent.wRepeatCount;
  for (WORD i = 0; i < repeats; ++i) bytes += once;
  return bytes;
}

}  // namespace vanto
