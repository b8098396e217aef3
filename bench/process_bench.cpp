#include "bench/process_bench.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/bench_bbs.h"
#include "bench/child_process.h"
#include "bench/proc_stats.h"

namespace vanto::bench {
namespace {

namespace fs = std::filesystem;

struct Sizes {
  int idle_doors;
  milliseconds idle_window;
  int keys;
  int starts;
  uint32_t header_files;
  uint32_t records_per_file;
  int indexer_runs;
  fs::path file_base;
};

Sizes SizesFor(const BenchOptions& options) {
  if (options.quick)
    return {3, milliseconds(1000), 10, 3, 20, 500, 1, "/tmp/vanto-bench-filebase-quick"};
  return {30, milliseconds(10000), 300, 20, 1000, 1000, 5, "/tmp/vanto-bench-filebase"};
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Mb(uint64_t kb) { return static_cast<double>(kb) / 1024.0; }

// The largest catalogue with the door linked into its home directory.
struct DoorInstall {
  testing::TempDir temp;
  testing::RaInstallation bbs{temp.path()};
  fs::path program;

  explicit DoorInstall(const fs::path& door) {
    WriteLargestBbs(bbs);
    program = bbs.HomeDir() / "vanto";
    fs::create_symlink(door, program);
  }

  SpawnSpec Door() const {
    SpawnSpec spec;
    spec.program = program;
    spec.arguments = {"1"};
    spec.environment = {{"RA", bbs.RaDir().string()},
                        {"PATH", "/usr/bin:/bin"},
                        {"LANG", "C.UTF-8"},
                        {"VANTO_PORT0", "fd:3"}};
    spec.directory = bbs.NodeDir();
    spec.caller_line = true;
    return spec;
  }
};

SpawnSpec Waiter(const ProgramPaths& programs, const std::string& mode) {
  SpawnSpec spec;
  spec.program = programs.waiter;
  spec.arguments = {mode};
  spec.environment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  spec.caller_line = true;
  return spec;
}

// Each door's first screen has been sent and it waits for a key: every line has
// carried bytes, then all stay silent together for a while.
void AwaitSelectionScreens(std::vector<ChildProcess*> doors) {
  for (ChildProcess* door : doors)
    if (!WaitReadable(door->Caller(), milliseconds(5000)))
      throw std::runtime_error("a door sent nothing within 5 s");
  const Clock::time_point deadline = Clock::now() + milliseconds(10000);
  for (bool quiet = false; !quiet;) {
    if (Clock::now() > deadline) throw std::runtime_error("a door kept sending at start-up");
    for (ChildProcess* door : doors) ReadAvailable(door->Caller());
    std::this_thread::sleep_for(milliseconds(300));
    quiet = true;
    for (ChildProcess* door : doors) quiet = ReadAvailable(door->Caller()) == 0 && quiet;
  }
  for (ChildProcess* door : doors)
    if (door->Wait(milliseconds(0))) throw std::runtime_error("a door ended at start-up");
}

// Processor time and sleeps of each process of a set at one moment.
struct SetSample {
  std::vector<uint64_t> cpu_ns;
  std::vector<uint64_t> sleeps;
};

SetSample Sample(const std::vector<ChildProcess>& set) {
  SetSample sample;
  for (const ChildProcess& p : set) {
    sample.cpu_ns.push_back(ProcessorTimeNs(p.Pid()));
    sample.sleeps.push_back(VoluntarySwitches(p.Pid()));
  }
  return sample;
}

// What a set cost between two samples: its share of one core, in percent, together;
// the wake-ups per second of each.
struct SetUsage {
  double core_percent = 0;
  double most_wakes = 0;
  double mean_wakes = 0;
};

SetUsage Usage(const SetSample& before, const SetSample& after, double seconds) {
  SetUsage usage;
  uint64_t ns = 0;
  for (size_t i = 0; i < before.cpu_ns.size(); ++i) {
    ns += after.cpu_ns[i] - before.cpu_ns[i];
    const double wakes = static_cast<double>(after.sleeps[i] - before.sleeps[i]) / seconds;
    usage.most_wakes = std::max(usage.most_wakes, wakes);
    usage.mean_wakes += wakes / static_cast<double>(before.cpu_ns.size());
  }
  usage.core_percent = static_cast<double>(ns) / 1e9 / seconds * 100.0;
  return usage;
}

std::vector<TableRow> IdleRows(const Sizes& sizes, const DoorInstall& install,
                               const ProgramPaths& programs) {
  std::vector<ChildProcess> doors, pollers, tickers;
  for (int i = 0; i < sizes.idle_doors; ++i) doors.emplace_back(install.Door());
  std::vector<ChildProcess*> started;
  for (ChildProcess& door : doors) started.push_back(&door);
  AwaitSelectionScreens(started);
  // The references: processes blocked in poll, and processes that only wake from poll
  // ten times a second, the least a door that waits this way can cost.
  for (int i = 0; i < sizes.idle_doors; ++i) pollers.emplace_back(Waiter(programs, "wait"));
  for (int i = 0; i < sizes.idle_doors; ++i) tickers.emplace_back(Waiter(programs, "tick"));
  std::this_thread::sleep_for(milliseconds(300));

  const Clock::time_point start = Clock::now();
  const SetSample doors0 = Sample(doors), pollers0 = Sample(pollers), tickers0 = Sample(tickers);
  std::this_thread::sleep_for(sizes.idle_window);
  const SetSample doors1 = Sample(doors), pollers1 = Sample(pollers), tickers1 = Sample(tickers);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (ChildProcess& door : doors)
    if (door.Wait(milliseconds(0))) throw std::runtime_error("a waiting door ended");
  const SetUsage door = Usage(doors0, doors1, seconds);
  const SetUsage blocked = Usage(pollers0, pollers1, seconds);
  const SetUsage ticking = Usage(tickers0, tickers1, seconds);
  const std::string n = std::to_string(sizes.idle_doors);
  const std::string window = Fixed(seconds, 1) + " s";

  TableRow cpu;
  cpu.figure = "processor time of " + n + " doors waiting for a key (" + window + ")";
  cpu.measured = Fixed(door.core_percent, 3) + " % of one core";
  cpu.budget = "at most 1 %";
  cpu.reference = Fixed(blocked.core_percent, 3) + " %, " + n + " processes blocked in poll (" +
                  Fixed(ticking.core_percent, 3) + " % when they wake every 100 ms)";
  cpu.ratio = blocked.core_percent > 0 ? door.core_percent / blocked.core_percent : NAN;
  cpu.pass = door.core_percent <= 1.0;

  TableRow wakes;
  wakes.figure = "wake-ups of each waiting door (" + window + ")";
  wakes.measured =
      Fixed(door.most_wakes, 2) + " /s at most (mean " + Fixed(door.mean_wakes, 2) + ")";
  wakes.budget = "at most 10 /s";
  wakes.reference = Fixed(blocked.most_wakes, 2) + " /s, a process blocked in poll (" +
                    Fixed(ticking.most_wakes, 2) + " /s when it wakes every 100 ms)";
  wakes.ratio = blocked.most_wakes > 0 ? door.most_wakes / blocked.most_wakes : NAN;
  wakes.pass = door.most_wakes <= 10.0;
  return {cpu, wakes};
}

// Milliseconds from a byte sent to the first byte back, once per key; the line is
// silent again before the next key goes, so each answer starts from a sleeping process.
std::vector<double> AnswerTimes(ChildProcess& process, int keys, bool alternate) {
  std::vector<double> times;
  for (int i = 0; i < keys; ++i) {
    ReadAvailable(process.Caller());
    const char key = !alternate ? 'x' : (i % 2 == 0 ? '2' : '8');
    const Clock::time_point sent = Clock::now();
    WriteByte(process.Caller(), key);
    if (!WaitReadable(process.Caller(), milliseconds(2000)))
      throw std::runtime_error("no answer to a key within 2 s");
    times.push_back(Ms(Clock::now() - sent));
    ReadUntilQuiet(process.Caller(), milliseconds(5), milliseconds(1000));
  }
  return times;
}

TableRow AnswerRow(const Sizes& sizes, const DoorInstall& install, const ProgramPaths& programs) {
  ChildProcess door(install.Door());
  AwaitSelectionScreens({&door});
  const double door_ms = Median(AnswerTimes(door, sizes.keys, true));
  ChildProcess echo(Waiter(programs, "echo"));
  const double echo_ms = Median(AnswerTimes(echo, sizes.keys, false));
  const double share = door_ms - echo_ms;

  TableRow answer;
  answer.figure = "key from the caller to the first byte of the answer, door's own share";
  answer.measured = Fixed(share, 3) + " ms median (" + Fixed(door_ms, 3) + " ms in all, " +
                    std::to_string(sizes.keys) + " keys)";
  answer.budget = "median under 0.5 ms";
  answer.reference = Fixed(echo_ms, 3) + " ms, the same socket echoed by a poll loop";
  answer.ratio = door_ms / echo_ms;
  answer.pass = share < 0.5;
  return answer;
}

// A door that has drawn a few group changes and waits again, against the minimal
// program started beside it.
std::vector<TableRow> MemoryRows(const DoorInstall& install, const ProgramPaths& programs) {
  ChildProcess door(install.Door());
  AwaitSelectionScreens({&door});
  AnswerTimes(door, 20, true);
  ChildProcess waiter(Waiter(programs, "wait"));
  std::this_thread::sleep_for(milliseconds(300));
  if (door.Wait(milliseconds(0))) throw std::runtime_error("the door ended");
  const uint64_t rss = StatusKb(door.Pid(), "VmRSS");
  const uint64_t pss = RollupKb(door.Pid(), "Pss");
  const uint64_t own =
      RollupKb(door.Pid(), "Private_Clean") + RollupKb(door.Pid(), "Private_Dirty");
  const uint64_t waiter_rss = StatusKb(waiter.Pid(), "VmRSS");
  const uint64_t waiter_pss = RollupKb(waiter.Pid(), "Pss");

  TableRow resident;
  resident.figure = "memory of one waiting door, resident";
  resident.measured = Fixed(Mb(rss), 2) + " MB";
  resident.budget = "under 4 MB";
  resident.reference = Fixed(Mb(waiter_rss), 2) + " MB, a minimal C++ program, same libraries";
  resident.ratio = static_cast<double>(rss) / static_cast<double>(waiter_rss);
  resident.pass = rss < 4 * 1024;

  // PSS counts each shared page divided by the processes that map it, so it moves a
  // little with what else runs on the machine; the private part does not.
  TableRow proportional;
  proportional.figure = "memory of one waiting door, its own (PSS)";
  proportional.measured = Fixed(Mb(pss), 2) + " MB (private " + Fixed(Mb(own), 2) + " MB)";
  proportional.budget = "under 1 MB";
  proportional.reference = Fixed(Mb(waiter_pss), 2) + " MB, the same minimal program";
  proportional.ratio = static_cast<double>(pss) / static_cast<double>(waiter_pss);
  proportional.pass = pss < 1024;
  return {resident, proportional};
}

TableRow StartRow(const Sizes& sizes, const DoorInstall& install) {
  std::vector<double> full, bare;
  for (int i = 0; i < sizes.starts; ++i) {
    const Clock::time_point begun = Clock::now();
    ChildProcess door(install.Door());
    if (!WaitReadable(door.Caller(), milliseconds(5000)))
      throw std::runtime_error("the door sent nothing within 5 s");
    full.push_back(Ms(Clock::now() - begun));
  }
  for (int i = 0; i < sizes.starts; ++i) {
    SpawnSpec spec = install.Door();
    spec.environment.erase("RA");  // the first test stops it: nothing is read
    spec.stderr_pipe = true;
    const Clock::time_point begun = Clock::now();
    ChildProcess door(spec);
    if (!WaitReadable(door.Stderr(), milliseconds(5000)))
      throw std::runtime_error("the door without RA wrote nothing within 5 s");
    bare.push_back(Ms(Clock::now() - begun));
    door.Wait(milliseconds(5000));
  }
  const double full_ms = Median(full);
  const double bare_ms = Median(bare);
  TableRow row;
  row.figure = "start-up to first byte, 255 groups and 2048 areas";
  row.measured = Fixed(full_ms, 2) + " ms median of " + std::to_string(sizes.starts);
  row.budget = "under 20 ms";
  row.reference = Fixed(bare_ms, 2) + " ms, the door with RA unset (nothing to read)";
  row.ratio = full_ms / bare_ms;
  row.pass = full_ms < 20.0;
  return row;
}

// Seconds from start to end of one run of a whole program; a failure ends the bench.
double RunSeconds(const SpawnSpec& spec) {
  const Clock::time_point begun = Clock::now();
  ChildProcess process(spec);
  std::optional<int> status = process.Wait(milliseconds(300000));
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  if (!status || *status != 0) {
    std::string err;
    if (process.Stderr() >= 0) {
      std::array<char, 4096> buffer{};
      ssize_t got = read(process.Stderr(), buffer.data(), buffer.size());
      if (got > 0) err.assign(buffer.data(), static_cast<size_t>(got));
    }
    throw std::runtime_error(spec.program.filename().string() + " failed (status " +
                             (status ? std::to_string(*status) : "none") + ") " + err);
  }
  return seconds;
}

TableRow IndexerRow(const Sizes& sizes, const ProgramPaths& programs) {
  const FileBase base = EnsureFileBase(sizes.file_base, sizes.header_files, sizes.records_per_file);
  testing::TempDir home;
  const fs::path program = home.path() / "vantoidx";
  fs::create_symlink(programs.indexer, program);

  SpawnSpec indexer;
  indexer.program = program;
  indexer.environment = {
      {"RA", base.ra_directory.string()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  indexer.directory = home.path();
  indexer.stderr_pipe = true;
  SpawnSpec cat;
  cat.program = "cat";
  cat.search_path = true;
  cat.environment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  for (const fs::path& file : base.header_files) cat.arguments.push_back(file.string());

  // Warm: both have read every file once before anything is timed.
  RunSeconds(cat);
  RunSeconds(indexer);
  const uintmax_t index_size = fs::file_size(home.path() / "VANTO.IDX");
  if (index_size != uintmax_t{sizes.header_files} * kAreaStatsSize)
    throw std::runtime_error("VANTO.IDX has " + std::to_string(index_size) + " bytes");
  std::vector<double> cat_s, indexer_s;
  for (int i = 0; i < sizes.indexer_runs; ++i) {
    cat_s.push_back(RunSeconds(cat));
    indexer_s.push_back(RunSeconds(indexer));
  }
  const double ours = Median(indexer_s);
  const double theirs = Median(cat_s);
  TableRow row;
  row.figure = "indexer over " + std::to_string(base.records) + " header records (" +
               Fixed(static_cast<double>(base.bytes) / 1e6, 0) + " MB), warm cache";
  row.measured = Fixed(ours * 1000.0, 1) + " ms median of " + std::to_string(sizes.indexer_runs);
  row.budget = "at most 1.5 x cat";
  row.reference = Fixed(theirs * 1000.0, 1) + " ms, cat of the same files to /dev/null";
  row.ratio = ours / theirs;
  row.pass = row.ratio <= 1.5;
  return row;
}

}  // namespace

ProcessRows RunProcessBenchmarks(const BenchOptions& options, const ProgramPaths& programs) {
  const Sizes sizes = SizesFor(options);
  ProcessRows rows;
  // Takes one part's rows; a part that cannot be measured shows why in its rows.
  auto take = [&options](const std::string& part, std::vector<TableRow>& into,
                         std::initializer_list<const char*> figures, auto measure) {
    if (!Wants(options, part)) return;
    try {
      measure(into);
    } catch (const std::exception& e) {
      into.clear();
      for (const char* figure : figures) into.push_back(BrokenRow(figure, e.what()));
    }
  };
  const bool door_parts = Wants(options, "waiting") || Wants(options, "answer") ||
                          Wants(options, "start") || Wants(options, "memory");
  std::unique_ptr<DoorInstall> install;
  try {
    if (door_parts) install = std::make_unique<DoorInstall>(programs.door);
  } catch (const std::exception& e) {
    rows.start.push_back(BrokenRow("the door's installation", e.what()));
  }
  if (install) {
    take("waiting", rows.waiting,
         {"processor time of waiting doors", "wake-ups of each waiting door"},
         [&](std::vector<TableRow>& into) { into = IdleRows(sizes, *install, programs); });
    take(
        "answer", rows.answer, {"key to the first byte of the answer"},
        [&](std::vector<TableRow>& into) { into.push_back(AnswerRow(sizes, *install, programs)); });
    take("start", rows.start, {"start-up to first byte"},
         [&](std::vector<TableRow>& into) { into.push_back(StartRow(sizes, *install)); });
    take("memory", rows.memory, {"memory of one waiting door"},
         [&](std::vector<TableRow>& into) { into = MemoryRows(*install, programs); });
  }
  take("indexer", rows.indexer, {"indexer against cat"},
       [&](std::vector<TableRow>& into) { into.push_back(IndexerRow(sizes, programs)); });
  return rows;
}

}  // namespace vanto::bench
