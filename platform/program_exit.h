// The one way a program ends from deep inside: a failed start-up test, a fatal file
// error, a lost carrier, a signal. main() catches it, so destructors restore the host.
#pragma once

#include <string>

namespace vanto {

struct ProgramExit {
  int status;
  // A fatal file error: the file its report names, and the lines after the report
  // that say why, for a log that keeps one line per run.
  std::string file = {};
  std::string cause = {};
};

// Signals end a program with 128 + their number.
inline constexpr int kSignalStatusBase = 128;
inline constexpr int kInterruptStatus = kSignalStatusBase + 2;   // SIGINT, Ctrl-C
inline constexpr int kTerminateStatus = kSignalStatusBase + 15;  // SIGTERM

// Someone asked the program to end (SIGTERM, SIGINT, a closed Windows console): not a
// hang-up, which is a lost carrier.
inline bool IsTerminationRequest(int status) {
  return status == kInterruptStatus || status == kTerminateStatus;
}

}  // namespace vanto
