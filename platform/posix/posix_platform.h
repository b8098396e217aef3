// The host platform for both programs: DOS files, the local console (ncurses when
// standard output is a terminal, headless otherwise), the keyboard, the BIOS stand-ins
// and, for the door, the FOSSIL driver. Its destructor restores the host terminal and
// writes the queued messages to standard error.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vanto {

struct PosixPlatformOptions {
  bool with_fossil = true;    // the door; the indexer has no serial link
  bool with_keyboard = true;  // the door reads keys; the indexer never does
  // false: the console is never drawn, even on a terminal (a command-line tool that
  // prints its own lines)
  bool drawn_console = true;
};

std::unique_ptr<Platform> MakePosixPlatform(const PosixPlatformOptions& options);

// The program's own path: argv[0] when it holds a "/", else the running executable.
std::string ProgramPath(const char* argv0);

}  // namespace vanto
