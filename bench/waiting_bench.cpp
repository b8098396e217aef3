#include "bench/waiting_bench.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/proc_stats.h"

namespace vanto::bench {
namespace {

struct WaitingSizes {
  size_t doors;     // the set beside as many processes blocked in poll
  size_t per_kind;  // doors on each kind of line
  milliseconds window;
};

WaitingSizes SizesFor(const BenchOptions& options) {
  if (options.quick) return {3, 1, milliseconds(1000)};
  return {30, 3, milliseconds(10000)};
}

// Processor time and sleeps of each process of a set at one moment.
struct SetSample {
  std::vector<uint64_t> cpu_ns;
  std::vector<uint64_t> sleeps;
};

SetSample Sample(const ProcessSet& set) {
  SetSample sample;
  for (const ChildProcess& p : set) {
    sample.cpu_ns.push_back(ProcessorTimeNs(p.Pid()));
    sample.sleeps.push_back(VoluntarySwitches(p.Pid()));
  }
  return sample;
}

// How far, in percentage points of one core, waiting doors may cost more than as many
// processes blocked in poll.
constexpr double kCoreMargin = 0.05;

// What a set cost between two samples: its share of one core, in percent, together;
// its wake-ups in all, and per second of the member that woke most.
struct SetUsage {
  double core_percent = 0;
  uint64_t wakes = 0;
  double most_wakes = 0;
};

SetUsage Usage(const SetSample& before, const SetSample& after, double seconds) {
  SetUsage usage;
  uint64_t ns = 0;
  for (size_t i = 0; i < before.cpu_ns.size(); ++i) {
    ns += after.cpu_ns[i] - before.cpu_ns[i];
    const uint64_t wakes = after.sleeps[i] - before.sleeps[i];
    usage.wakes += wakes;
    usage.most_wakes = std::max(usage.most_wakes, static_cast<double>(wakes) / seconds);
  }
  usage.core_percent = static_cast<double>(ns) / 1e9 / seconds * 100.0;
  return usage;
}

// Sets sampled together over one window, in the order given.
struct Window {
  double seconds = 0;
  std::vector<SetUsage> usage;
};

Window Measure(const std::vector<ProcessSet*>& sets, milliseconds length) {
  std::vector<SetSample> before;
  const Clock::time_point start = Clock::now();
  for (const ProcessSet* set : sets) before.push_back(Sample(*set));
  std::this_thread::sleep_for(length);
  Window window;
  std::vector<SetSample> after;
  for (const ProcessSet* set : sets) after.push_back(Sample(*set));
  window.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (ChildProcess* p : Members(sets))
    if (p->Wait(milliseconds(0))) throw std::runtime_error("a waiting process ended");
  for (size_t i = 0; i < sets.size(); ++i)
    window.usage.push_back(Usage(before[i], after[i], window.seconds));
  return window;
}

std::string Seconds(double seconds) { return Fixed(seconds, 1) + " s"; }

// The processor time of a set of doors beside as many processes blocked in poll; the
// caller gives the budget.
TableRow ProcessorRow(size_t doors, double seconds, const SetUsage& door, const SetUsage& blocked) {
  const std::string n = std::to_string(doors);
  TableRow row;
  row.figure = "processor time of " + n + " doors waiting for a key (" + Seconds(seconds) + ")";
  row.measured = Fixed(door.core_percent, 3) + " % of one core (" + std::to_string(door.wakes) +
                 " wake-ups in all)";
  row.reference = Fixed(blocked.core_percent, 3) + " %, " + n + " processes blocked in poll";
  row.ratio = blocked.core_percent > 0 ? door.core_percent / blocked.core_percent : NAN;
  return row;
}

TableRow WakeRow(LineKind kind, size_t doors, const std::string& window, const SetUsage& door,
                 const SetUsage& blocked, const SetUsage& ticking) {
  TableRow row;
  row.figure = std::string("wake-ups of a door waiting on ") + LineKindName(kind) + " (" +
               std::to_string(doors) + (doors == 1 ? " door, " : " doors, ") + window + ")";
  // A loop that never sleeps makes no wake-ups either: its processor time shows it.
  row.measured = Fixed(door.most_wakes, 2) + " /s at most (" + std::to_string(door.wakes) +
                 " in all), " + Fixed(door.core_percent, 3) + " % of one core";
  row.budget = "0 /s, and processor time at most 0.05 points above the reference";
  row.reference = Fixed(blocked.most_wakes, 2) + " /s, a process blocked in poll (" +
                  Fixed(ticking.most_wakes, 2) + " /s when it wakes every 100 ms)";
  row.ratio = blocked.most_wakes > 0 ? door.most_wakes / blocked.most_wakes : NAN;
  row.pass = door.wakes == 0 && door.core_percent <= blocked.core_percent + kCoreMargin;
  return row;
}

// Each door and each echo loop, all asleep since the window began, gets one key and
// then, once its answer is read, another at once.
TableRow KeyAfterWaitRow(ProcessSet& doors, ProcessSet& echoes, const std::string& waited) {
  std::vector<double> door_waited, door_at_once, echo_waited;
  for (size_t i = 0; i < doors.size(); ++i) {
    door_waited.push_back(AnswerMs(doors[i], '2'));
    door_at_once.push_back(AnswerMs(doors[i], '8'));
    echo_waited.push_back(AnswerMs(echoes[i], 'x'));
  }
  const double waited_ms = Median(door_waited);
  const double at_once_ms = Median(door_at_once);
  const double echo_ms = Median(echo_waited);
  const double share = waited_ms - echo_ms;
  TableRow row;
  row.figure = "key after " + waited + " of waiting to the first byte of the answer";
  row.measured = Fixed(waited_ms, 3) + " ms median, door's own share " + Fixed(share, 3) + " ms (" +
                 std::to_string(doors.size()) + " doors)";
  row.budget = "own share under 0.5 ms";
  row.reference = Fixed(at_once_ms, 3) + " ms, the same doors' next key at once; " +
                  Fixed(echo_ms, 3) + " ms, echo loops after the same wait";
  row.ratio = waited_ms / at_once_ms;
  row.pass = share < 0.5;
  return row;
}

// Seconds from our close of each line to its process's end, all closed together.
std::vector<double> SecondsToEnd(const std::vector<ChildProcess*>& processes,
                                 std::vector<int>& statuses) {
  std::vector<Clock::time_point> closed;
  for (ChildProcess* p : processes) {
    closed.push_back(Clock::now());
    p->HangUp();
  }
  std::vector<double> took(processes.size(), -1);
  statuses.assign(processes.size(), 0);
  const Clock::time_point deadline = Clock::now() + milliseconds(5000);
  for (size_t left = processes.size(); left > 0;) {
    if (Clock::now() > deadline) throw std::runtime_error("no end within 5 s of a hang-up");
    for (size_t i = 0; i < processes.size(); ++i) {
      if (took[i] >= 0) continue;
      if (std::optional<int> status = processes[i]->Wait(milliseconds(0))) {
        took[i] = std::chrono::duration<double>(Clock::now() - closed[i]).count();
        statuses[i] = *status;
        --left;
      }
    }
    std::this_thread::sleep_for(microseconds(100));
  }
  return took;
}

TableRow HangUpRow(const std::vector<ChildProcess*>& doors, ProcessSet& listeners,
                   const std::string& waited) {
  std::vector<ChildProcess*> everyone = doors;
  for (ChildProcess* p : Members({&listeners})) everyone.push_back(p);
  std::vector<int> statuses;
  const std::vector<double> took = SecondsToEnd(everyone, statuses);
  const std::vector<double> door_took(took.begin(), took.begin() + std::ssize(doors));
  const double reference_ms =
      *std::max_element(took.begin() + std::ssize(doors), took.end()) * 1000.0;
  const double shortest = *std::min_element(door_took.begin(), door_took.end());
  const double longest = *std::max_element(door_took.begin(), door_took.end());
  const bool all_zero = std::all_of(statuses.begin(), statuses.begin() + std::ssize(doors),
                                    [](int status) { return status == 0; });

  std::string names;
  for (LineKind kind : kLineKinds)
    names += std::string(names.empty() ? "" : ", ") + LineKindName(kind);
  TableRow row;
  row.figure = "hang-up after " + waited + " of waiting to the door's end";
  row.measured = Fixed(shortest, 3) + " to " + Fixed(longest, 3) + " s, median " +
                 Fixed(Median(door_took), 3) + " s (" + std::to_string(doors.size()) +
                 " doors: " + names + ")" + (all_zero ? "" : "; a door ended with status not 0");
  row.budget = "1.0 to 1.1 s";
  row.reference = "the 1 s pause + " + Fixed(reference_ms, 2) + " ms, the longest of " +
                  std::to_string(listeners.size()) + " processes blocked in poll to end";
  row.ratio = longest / (1.0 + reference_ms / 1000.0);
  row.pass = all_zero && shortest >= 1.0 && longest <= 1.1;
  return row;
}

}  // namespace

std::vector<TableRow> WaitingDoorRows(const BenchOptions& options, const DoorInstall& install,
                                      const ProgramPaths& programs) {
  const WaitingSizes sizes = SizesFor(options);
  ProcessSet doors = StartSet(sizes.doors, install.Door());
  std::vector<ProcessSet> kinds;
  for (LineKind kind : kLineKinds) kinds.push_back(StartSet(sizes.per_kind, install.Door(kind)));
  std::vector<ProcessSet*> kind_sets;
  for (ProcessSet& set : kinds) kind_sets.push_back(&set);
  std::vector<ChildProcess*> all_doors = Members(kind_sets);
  for (ChildProcess& door : doors) all_doors.push_back(&door);
  AwaitSelectionScreens(all_doors);
  // The references, started once the doors wait: processes blocked in poll (that echo
  // a key), processes that wake from poll ten times a second, and blocked ones to hang
  // up beside the doors on each kind of line.
  ProcessSet blocked = StartSet(doors.size(), Waiter(programs, "echo"));
  ProcessSet ticking = StartSet(doors.size(), Waiter(programs, "tick"));
  ProcessSet listeners = StartSet(sizes.per_kind * kinds.size(), Waiter(programs, "wait"));
  std::this_thread::sleep_for(milliseconds(300));

  const Clock::time_point waiting_since = Clock::now();
  std::vector<ProcessSet*> sets{&blocked, &ticking, &doors};
  sets.insert(sets.end(), kind_sets.begin(), kind_sets.end());
  const Window window = Measure(sets, sizes.window);
  const SetUsage& blocked_use = window.usage[0];
  const SetUsage& ticking_use = window.usage[1];
  const std::string length = Seconds(window.seconds);

  std::vector<TableRow> rows;
  const SetUsage& door_use = window.usage[2];
  TableRow cpu = ProcessorRow(doors.size(), window.seconds, door_use, blocked_use);
  cpu.budget = "at most 0.05 points above the reference";
  cpu.reference += " (" + Fixed(ticking_use.core_percent, 3) + " % when they wake every 100 ms)";
  cpu.pass = door_use.core_percent - blocked_use.core_percent <= kCoreMargin;
  rows.push_back(cpu);
  for (size_t k = 0; k < kinds.size(); ++k)
    rows.push_back(WakeRow(kLineKinds[k], sizes.per_kind, length, window.usage[3 + k], blocked_use,
                           ticking_use));
  rows.push_back(KeyAfterWaitRow(doors, blocked, length));
  const double waited = std::chrono::duration<double>(Clock::now() - waiting_since).count();
  rows.push_back(HangUpRow(Members(kind_sets), listeners, Seconds(waited)));
  return rows;
}

TableRow ManyWaitingDoorsRow(const BenchOptions& options, const DoorInstall& install,
                             const ProgramPaths& programs) {
  const WaitingSizes sizes = SizesFor(options);
  const size_t count = HostNodes(options);
  // Our end of each line, and a margin for everything else the bench holds open.
  EnsureDescriptors(2 * count + 64);
  ProcessSet doors = StartSet(count, install.Door());
  AwaitSelectionScreens(Members({&doors}));
  ProcessSet blocked = StartSet(count, Waiter(programs, "wait"));
  std::this_thread::sleep_for(milliseconds(300));
  const Window window = Measure({&doors, &blocked}, sizes.window);
  TableRow row = ProcessorRow(count, window.seconds, window.usage[0], window.usage[1]);
  // Started together, their lines slow to carry the first screens: once the lines have
  // carried them, nothing wakes a door.
  row.budget = "under 0.1 %, no wake-up";
  row.pass = window.usage[0].core_percent < 0.1 && window.usage[0].wakes == 0;
  return row;
}

}  // namespace vanto::bench
