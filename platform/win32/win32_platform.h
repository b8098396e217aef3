// The host platform on Windows: DOS files through the Win32 file API, the local console
// through the Win32 console (headless without one), its keys, Ctrl-C and the console's
// close, the BIOS stand-ins and, for the door, the FOSSIL driver. Its destructor gives
// the console back and writes the queued messages to standard error.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vanto {

struct HostPlatformOptions {
  bool with_fossil = true;    // the door; the indexer has no serial link
  bool with_keyboard = true;  // the door reads keys; the indexer never does
  // false: the console is never drawn, even on a console window (a command-line tool
  // that prints its own lines)
  bool drawn_console = true;
};

std::unique_ptr<Platform> MakeHostPlatform(const HostPlatformOptions& options);

// The program's own path, as Windows reports the running executable, in CP437.
std::string ProgramPath(const char* argv0);

}  // namespace vanto
