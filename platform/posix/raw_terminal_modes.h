// The raw modes in which a terminal hands over every key as it is typed.
#pragma once

#include <termios.h>

namespace vanto {

// Every key a byte of its own at once: no line editing, no echo, no signals from
// Ctrl-C or Ctrl-Z, no flow control, CR kept as CR. Output processing stays on.
inline termios RawKeyboardModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace vanto
