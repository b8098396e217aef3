#include "bench/stall_bench.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

namespace vanto::bench {
namespace {

// The socket buffers of a line that holds little the caller has not read.
constexpr int kLineBuffer = 4096;
constexpr double kBudgetSeconds = 0.5;

void SendDown(int fd) {
  for (char c : std::string("\x1B[B")) WriteByte(fd, c);
}

// Reads until nothing is there; answers when that was. A read that finds the line empty
// is the drain: the door's queue on the line is gone.
Clock::time_point ReadToDrain(int fd) {
  while (ReadAvailable(fd) > 0) {
  }
  return Clock::now();
}

// Seconds from the drain to the first byte of the next frame.
double LagAfterStall(const DoorInstall& install, milliseconds stall, bool keys_during_stall) {
  SpawnSpec spec = install.Door(LineKind::Socket);
  spec.socket_buffer = kLineBuffer;
  ChildProcess door(spec);
  if (!WaitReadable(door.Caller(), milliseconds(5000))) throw std::runtime_error("the door sent nothing");
  ReadUntilQuiet(door.Caller(), milliseconds(300), milliseconds(10000));
  // Three Downs apart, then nothing read for the stall: the first Down's frame waits on
  // the line and the last two are held back for it.
  for (int i = 0; i < 3; ++i) {
    SendDown(door.Caller());
    std::this_thread::sleep_for(milliseconds(50));
  }
  for (Clock::time_point until = Clock::now() + stall; Clock::now() < until;) {
    std::this_thread::sleep_for(milliseconds(100));
    if (keys_during_stall) SendDown(door.Caller());
  }
  const Clock::time_point drained = ReadToDrain(door.Caller());
  if (!WaitReadable(door.Caller(), milliseconds(10000)))
    throw std::runtime_error("no frame within 10 s of the drain");
  return std::chrono::duration<double>(Clock::now() - drained).count();
}

}  // namespace

TableRow StallRow(const DoorInstall& install, bool quick) {
  const std::vector<int> stalls_ms = quick ? std::vector<int>{600} : std::vector<int>{600, 1000, 2000, 4000};
  double longest = 0;
  double longest_paging = 0;
  for (int stall : stalls_ms) {
    longest = std::max(longest, LagAfterStall(install, milliseconds(stall), false));
    longest_paging = std::max(longest_paging, LagAfterStall(install, milliseconds(stall), true));
  }
  TableRow row;
  row.figure = "a caller who stops reading and reads again: its line's drain to the next frame";
  row.measured = Fixed(longest, 3) + " s, " + Fixed(longest_paging, 3) +
                 " s with keys during the stall (the longest, stalls of 0.6 to " +
                 Fixed(stalls_ms.back() / 1000.0, 1) + " s)";
  row.budget = "under " + Fixed(kBudgetSeconds, 1) + " s";
  row.reference = "4 KiB socket buffers, three Downs before the stall";
  row.ratio = std::max(longest, longest_paging) / kBudgetSeconds;
  row.pass = std::max(longest, longest_paging) < kBudgetSeconds;
  return row;
}

}  // namespace vanto::bench
