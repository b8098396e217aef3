// The local keyboard: key bytes read without blocking from the terminal on a
// descriptor put into raw mode, decoded into PC keys. Raw mode is entered at the first
// read, so a run that never reads keys leaves the terminal's modes alone.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>

#include "platform/host_keyboard.h"

namespace vanto {

class TerminalKeyboard {
 public:
  // fd must be a terminal for keys to arrive; otherwise the keyboard stays silent.
  explicit TerminalKeyboard(int fd);
  ~TerminalKeyboard();  // Restore
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // The descriptor to poll while keys may arrive, -1 when none will.
  int PollDescriptor() const;
  // Reads what the terminal has without blocking and decodes it; gives up a lone Esc
  // that has waited long enough. False when the terminal went away (end of file, EIO).
  bool Pump();
  // Time until a held-back Esc becomes a key, when one is held back.
  bool EscapeDeadline(std::chrono::milliseconds& remaining) const;
  bool KeyWaiting() const { return !decoder_.keys.empty(); }
  // The next key byte, 0 when none is waiting.
  uint8_t ReadKey();
  // No key is read from now on (the terminal belongs to someone else or is gone).
  void Stop();
  // The terminal's modes as they were before raw mode.
  void Restore();
  // The modes found at construction, for the crash path; false when fd is no terminal.
  bool OriginalModes(termios& modes) const;

 private:
  void EnterRawMode();

  int fd_;
  bool is_terminal_ = false;
  bool raw_ = false;
  bool stopped_ = false;
  termios original_{};
  HostKeyboardDecoder decoder_;
  std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace vanto
