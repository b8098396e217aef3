#include "bench/host_nodes_bench.h"

#include <poll.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/proc_stats.h"

namespace vanto::bench {
namespace {

// A caller's keys before the memory is read: ten group changes down and ten back up.
constexpr int kKeys = 20;
// How far over the minimal program a door may be, a door each, in both memory rows:
// about what the largest catalogue's 2,048 areas and 255 groups take.
constexpr double kMemoryMarginMb = 0.1;
// How much longer than one door alone all of them may take.
constexpr double kStartMarginSeconds = 0.5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A field of smaps_rollup summed over a set, in MB a member.
double MbEach(const ProcessSet& set, const std::string& field) {
  uint64_t kb = 0;
  for (const ChildProcess& p : set) kb += RollupKb(p.Pid(), field);
  return KbToMb(kb) / static_cast<double>(set.size());
}

TableRow MemoryRow(const std::string& figure, size_t count, double door_mb, double minimal_mb) {
  const std::string n = std::to_string(count);
  TableRow row;
  row.figure = "memory of " + n + " waiting doors, " + figure;
  row.measured = Fixed(door_mb, 3) + " MB a door (" +
                 Fixed(door_mb * static_cast<double>(count), 1) + " MB in all)";
  row.budget = "at most " + Fixed(kMemoryMarginMb, 2) + " MB a door above the reference";
  row.reference =
      Fixed(minimal_mb, 3) + " MB, the same sum of " + n + " minimal programs waiting beside them";
  row.ratio = door_mb / minimal_mb;
  row.pass = door_mb - minimal_mb <= kMemoryMarginMb;
  return row;
}

// The bytes a door started alone sends before it waits for a key: its full first screen
// (the banner, then the panes and the group's description over a cleared screen).
std::string FirstScreen(const DoorInstall& install) {
  ChildProcess door(install.Door());
  if (!WaitReadable(door.Caller(), milliseconds(5000)))
    throw std::runtime_error("a door sent nothing within 5 s");
  std::string screen;
  const Clock::time_point deadline = Clock::now() + milliseconds(10000);
  while (WaitReadable(door.Caller(), milliseconds(300))) {
    bool ended = false;
    ReadAppend(door.Caller(), screen, &ended);
    if (ended || door.Wait(milliseconds(0))) throw std::runtime_error("a door ended at start-up");
    if (Clock::now() > deadline) throw std::runtime_error("a door kept sending at start-up");
  }
  return screen;
}

// When each caller held the whole first screen, byte for byte; a byte that differs, a
// line that ends first or 10 s without all of them end the measurement.
std::vector<Clock::time_point> AwaitFullScreens(const std::vector<ChildProcess*>& doors,
                                                const std::string& screen) {
  std::vector<std::string> received(doors.size());
  std::vector<Clock::time_point> full(doors.size());
  std::vector<size_t> left(doors.size());
  for (size_t i = 0; i < doors.size(); ++i) left[i] = i;
  const Clock::time_point deadline = Clock::now() + milliseconds(10000);
  while (!left.empty()) {
    if (Clock::now() > deadline)
      throw std::runtime_error(std::to_string(left.size()) +
                               " callers had no full selection screen within 10 s");
    std::vector<pollfd> lines;
    for (size_t i : left) lines.push_back({doors[i]->Caller(), POLLIN, 0});
    if (poll(lines.data(), lines.size(), 100) <= 0) continue;
    std::vector<size_t> still;
    for (size_t k = 0; k < left.size(); ++k) {
      const size_t i = left[k];
      std::string& got = received[i];
      const size_t before = got.size();
      bool ended = false;
      if (lines[k].revents != 0) ReadAppend(doors[i]->Caller(), got, &ended);
      if (got.size() > screen.size() ||
          got.compare(before, std::string::npos, screen, before, got.size() - before) != 0)
        throw std::runtime_error(
            "a caller's first screen differs from a door's started alone at byte " +
            std::to_string(before));
      if (got.size() == screen.size()) {
        full[i] = Clock::now();
      } else if (ended) {
        throw std::runtime_error("a door's line ended before its full selection screen");
      } else {
        still.push_back(i);
      }
    }
    left = std::move(still);
  }
  for (ChildProcess* door : doors)
    if (door->Wait(milliseconds(0))) throw std::runtime_error("a door ended at start-up");
  return full;
}

}  // namespace

std::vector<TableRow> HostMemoryRows(const BenchOptions& options, const DoorInstall& install,
                                     const ProgramPaths& programs) {
  const size_t count = HostNodes(options);
  // Our end of each line, and a margin for everything else the bench holds open.
  EnsureDescriptors(2 * count + 64);
  ProcessSet doors = StartSet(count, install.Door());
  const std::vector<ChildProcess*> members = Members({&doors});
  AwaitSelectionScreens(members);
  // Every door takes the same keys, each once all have answered the one before.
  for (int key = 0; key < kKeys; ++key) {
    for (ChildProcess* door : members) WriteByte(door->Caller(), key % 2 == 0 ? '2' : '8');
    AwaitSilence(members, milliseconds(30));
  }
  ProcessSet minimal = StartSet(count, Waiter(programs, "wait"));
  std::this_thread::sleep_for(milliseconds(300));
  for (ChildProcess* p : Members({&doors, &minimal}))
    if (p->Wait(milliseconds(0))) throw std::runtime_error("a waiting process ended");

  // PSS counts each page divided by the processes that map it: the door's own program
  // text is shared by all the doors, the libraries by the doors and the minimal programs.
  const std::string n = std::to_string(count);
  return {MemoryRow("a door's share: PSS summed over them / " + n, count, MbEach(doors, "Pss"),
                    MbEach(minimal, "Pss")),
          MemoryRow("a door's own: private dirty memory summed over them / " + n, count,
                    MbEach(doors, "Private_Dirty"), MbEach(minimal, "Private_Dirty"))};
}

TableRow HostStartRow(const BenchOptions& options, const DoorInstall& install) {
  const size_t count = HostNodes(options);
  const int alone_runs = options.quick ? 1 : 5;
  EnsureDescriptors(count + 64);
  const std::string screen = FirstScreen(install);
  std::vector<double> alone;
  for (int run = 0; run < alone_runs; ++run) {
    const Clock::time_point begun = Clock::now();
    ChildProcess door(install.Door());
    alone.push_back(Seconds(AwaitFullScreens({&door}, screen).front() - begun));
  }

  const Clock::time_point begun = Clock::now();
  ProcessSet doors = StartSet(count, install.Door());
  const double all_started = Seconds(Clock::now() - begun);
  const std::vector<Clock::time_point> full = AwaitFullScreens(Members({&doors}), screen);
  const double first_full = Seconds(*std::min_element(full.begin(), full.end()) - begun);
  const double last_full = Seconds(*std::max_element(full.begin(), full.end()) - begun);
  const double alone_s = Median(alone);

  TableRow row;
  row.figure = std::to_string(count) +
               " doors started at once, first start to every caller's full selection screen (all " +
               std::to_string(screen.size()) + " bytes a door alone sends before its first key)";
  row.measured = Fixed(last_full, 3) + " s (all started in " + Fixed(all_started, 3) +
                 " s, the first caller's screen full at " + Fixed(first_full, 3) + " s)";
  row.budget = "within " + Fixed(kStartMarginSeconds, 1) + " s of the reference";
  row.reference = Fixed(alone_s, 3) + " s, one door started alone to its full screen, median of " +
                  std::to_string(alone_runs);
  row.ratio = last_full / alone_s;
  row.pass = last_full - alone_s <= kStartMarginSeconds;
  return row;
}

}  // namespace vanto::bench
