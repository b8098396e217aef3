// The one way a program ends from deep inside: a failed start-up test, a fatal file
// error, a lost carrier, a signal. main() catches it, so destructors restore the host.
#pragma once

namespace vanto {

struct ProgramExit {
  int status;
};

}  // namespace vanto
