/*
 * Turns console input events into a queue of key bytes, between a Start that switches the console
 * to raw input and a Restore that puts the saved modes back and drops unread keys.
 */
#include "platform/win32/console_keyboard.h"

#include <array>
#include <string>

#include "platform/win32/console_keys.h"

namespace vanto {

ConsoleKeyboard::ConsoleKeyboard() : input_(GetStdHandle(STD_INPUT_HANDLE)) {}

bool ConsoleKeyboard::Start() {
  if (active_) return true;
  if (input_ == INVALID_HANDLE_VALUE || input_ == nullptr || !GetConsoleMode(input_, &original_mode_)) {
    return false;
  }
  // Keys only: no Ctrl-C signal, no line editing or echo, no mouse or window events.
  if (!SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS)) return false;
  active_ = true;
  return true;
}

void ConsoleKeyboard::Pump() {
  if (!active_) return;
  std::array<INPUT_RECORD, 64> records{};
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got) || got == 0) {
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      for (char byte : ConsoleKeyBytes(records[i])) keys_.push_back(static_cast<uint8_t>(byte));
    }
  }
}

uint8_t ConsoleKeyboard::ReadKey() {
  // An extended key takes two calls, 0 and then its scan code. An empty queue gives 0 as well, so
  // only KeyWaiting, asked beforehand, tells the two apart.
  Pump();
  if (keys_.empty()) return 0;
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleKeyboard::Restore() {
  if (!active_) return;
  SetConsoleMode(input_, original_mode_);
  active_ = false;
  keys_.clear();
}

}  // namespace vanto
