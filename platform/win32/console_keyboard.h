// The sysop's keyboard on Windows: key events from the console's input buffer
// (ReadConsoleInputW) as PC keys. Raw while the door reads keys: Ctrl-C is byte 3, no
// line editing, no echo. Gone when standard input is no console.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

namespace vanto {

class ConsoleKeyboard {
 public:
  ConsoleKeyboard();
  ~ConsoleKeyboard() { Restore(); }
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;

  // Starts reading raw keys; false without a console.
  bool Start();
  // The console input handle to wait on, or nullptr while no keys are read.
  HANDLE WaitHandle() const { return active_ ? input_ : nullptr; }
  // Takes every event waiting in the console's buffer.
  void Pump();
  bool KeyWaiting() const { return !keys_.empty(); }
  uint8_t ReadKey();
  // Gives the console its input modes back; no more keys.
  void Restore();
  // The console's own modes, for a crash to put back.
  HANDLE Input() const { return input_; }
  DWORD OriginalMode() const { return original_mode_; }

 private:
  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD original_mode_ = 0;
  bool active_ = false;
  std::deque<uint8_t> keys_;
};

}  // namespace vanto
