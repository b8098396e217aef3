// The host platform the programs run on, by one name on either host: each host's side of
// platform/ makes it (posix/posix_platform.cpp, win32/win32_platform.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vanto {

struct HostPlatformOptions {
  bool with_fossil = true;    // the door; the indexer has no serial link
  bool with_keyboard = true;  // the door reads keys; the indexer never does
  // false: the console is never drawn, even on a terminal or console window (a
  // command-line tool that prints its own lines)
  bool drawn_console = true;
};

// The DOS files, the local console (drawn when standard output is a terminal or console,
// headless otherwise), the keyboard, the BIOS stand-ins and, for the door, the FOSSIL
// driver. Its destructor gives the terminal or console back and writes the queued
// messages to standard error.
std::unique_ptr<Platform> MakeHostPlatform(const HostPlatformOptions& options);

// The program's own path: on POSIX argv[0] when it holds a "/", else the running
// executable; on Windows the running executable as Windows reports it, in CP437.
std::string ProgramPath(const char* argv0);

}  // namespace vanto
