// Presenting the caller's frame: the diff against what the caller was last sent, queued
// here and handed to the driver as it takes it, so every sequence arrives whole however
// slowly the line drains; frames the line cannot carry are dropped for the latest.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/fossil_abi.h"
#include "terminal/caller_line.h"
#include "terminal/fossil_requests.h"

namespace vanto {
namespace {

// While the last bytes wait for room, the wait is cut this short to try again.
constexpr uint32_t kRoomWaitMs = 20;
// The end of the call: the terminal's own colours first, so that the clear leaves the
// screen in them, whatever they are; then the cursor home, where a clear leaves it on
// a DOS-era terminal and not on a VT one.
constexpr std::string_view kEndOfCall = "\x1B[0m\x1B[2J\x1B[H";
constexpr std::string_view kShowCursor = "\x1B[?25h";

// Hands the driver what it takes of the queue; request 19h answers with the count. A
// buffer that filled is handed to the line at once and may have room again, so only a
// request that takes nothing ends the pass: then the driver holds bytes the line has
// not taken, and the wait watches for room for them.
void HandOut(Terminal& term) {
  std::string& queue = term.caller.queue;
  while (!queue.empty()) {
    const auto length = static_cast<uint16_t>(std::min<size_t>(queue.size(), UINT16_MAX));
    const uint16_t taken = std::min(
        FossilSendBlock(term, reinterpret_cast<const uint8_t*>(queue.data()), length), length);
    queue.erase(0, taken);
    if (taken == 0) return;
  }
}

// What the caller will have once the queue has arrived becomes what it was sent.
void QueueFrame(Terminal& term) {
  CallerScreen& caller = term.caller;
  FrameBytes diff = FrameDiff(caller.sent, caller.next);
  caller.queue += diff.bytes;
  // Field by field: a SentFrame built whole would be a 4 KB temporary on the stack.
  caller.sent.known = true;
  caller.sent.frame = caller.next;
  caller.sent.pen = diff.pen;
  caller.sent.cursor_row = diff.cursor_row;
  caller.sent.cursor_column = diff.cursor_column;
}

}  // namespace

void PresentFrame(Terminal& term, bool keys_first) {
  if (!CallerInUse(term)) return;
  CallerScreen& caller = term.caller;
  HandOut(term);
  if (!caller.queue.empty()) return;
  if (caller.sent.known && caller.next == caller.sent.frame) return;
  const uint16_t status = FossilStatus(term);
  if ((status & fossil::kStatusTransmitEmpty) == 0) return;
  if (keys_first && ((status & fossil::kStatusDataReady) != 0 || term.platform.KeyboardKeyWaiting()))
    return;
  QueueFrame(term);
  HandOut(term);
}

void PresentLastFrame(Terminal& term) {
  if (!CallerInUse(term)) return;
  CallerScreen& caller = term.caller;
  caller.queue += kEndOfCall;
  const bool was_hidden = !caller.sent.known || caller.sent.frame.cursor_hidden;
  if (!caller.next.cursor_hidden && was_hidden) caller.queue += kShowCursor;
  // The frame counts as sent: the caller's cells are blank, in colours nobody knows.
  caller.sent = {true, caller.next, {}, 1, 1};
  HandOutQueued(term);
}

void HandOutQueued(Terminal& term) {
  Platform& platform = term.platform;
  const uint32_t start = platform.BiosTimerMs();
  for (;;) {
    HandOut(term);
    if (term.caller.queue.empty()) return;
    if (!FossilCarrier(term) || platform.BiosTimerMs() - start >= kLastBytesLimitMs) {
      term.caller.queue.clear();
      return;
    }
    platform.MultiplexReleaseTimeSlice(kRoomWaitMs);
  }
}

}  // namespace vanto
