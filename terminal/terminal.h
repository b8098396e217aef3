// The terminal layer's run-long state: where each operation goes, the FOSSIL port in
// use, the cursor shape to give back, and the caller's side (frame, last sent, queue).
// Every operation reaches the host only through Platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "screen/ansi_interpreter.h"
#include "terminal/frame_diff.h"

namespace vanto {

// Where each terminal operation goes. Kept as a byte: every operation tests the three
// values in turn and does nothing for any other.
enum OutputModeValue : uint8_t {
  kOutputBoth = 0,
  kOutputRemoteOnly = 1,
  kOutputLocalOnly = 2,
};

// The caller's side of this layer: the frame the operations draw into, what the
// caller's terminal was last sent, and the bytes of it the driver has not taken yet.
struct CallerScreen {
  CallerFrame next;
  SentFrame sent;
  // Reads a backdrop into the frame as the CON driver reads it onto the local console.
  AnsiInterpreter ansi;
  std::string queue;
};

// The run-long state of this layer.
struct Terminal {
  Platform& platform;
  uint8_t OutputMode = kOutputLocalOnly;
  uint8_t FossilPort = 0;           // stored by the last successful FossilInit
  uint16_t SavedCursorShape = 0;    // 0 until HideCursor runs
  bool CarrierLost = false;         // the carrier-loss stop has begun
  CallerScreen caller = {};
};

// Whether a caller is on the line: in Both and RemoteOnly mode.
inline bool CallerInUse(const Terminal& term) {
  return term.OutputMode == kOutputBoth || term.OutputMode == kOutputRemoteOnly;
}

}  // namespace vanto
