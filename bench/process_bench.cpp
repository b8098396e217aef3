/*
 * Runs the door, the indexer and their reference programs as real child processes and turns what
 * is measured into table rows, each with a budget, a reference and a verdict. RunProcessBenchmarks
 * picks the sizes for a quick or full run, prepares one installation for the door's parts to
 * share, and sends each wanted part through a helper that turns an exception into rows giving the
 * reason. The row functions here start their own processes, take medians where runs are repeated,
 * and throw when a process misbehaves. The waiting, host and console figures come from sibling
 * benches and are merged into the same groups of rows.
 */
#include "bench/process_bench.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/bench_bbs.h"
#include "bench/host_nodes_bench.h"
#include "bench/memory_bench.h"
#include "bench/proc_stats.h"
#include "bench/waiting_bench.h"

namespace vanto::bench {
namespace {

namespace fs = std::filesystem;

struct Sizes {
  int keys;
  int starts;
  uint32_t header_files;
  uint32_t records_per_file;
  int indexer_runs;
  fs::path file_base;
};

// The values follow the field order of Sizes. A quick run indexes 20 x 500 = 10,000 records and a
// full one 1000 x 1000 = 1,000,000, so each has a file base directory of its own.
Sizes SizesFor(const BenchOptions& options) {
  if (options.quick) return {10, 3, 20, 500, 1, "/tmp/vanto-bench-filebase-quick"};
  return {300, 20, 1000, 1000, 5, "/tmp/vanto-bench-filebase"};
}

// Keys back to back, each answer read until the line is silent again.
TableRow AnswerRow(const Sizes& sizes, const DoorInstall& install, const ProgramPaths& programs) {
  ChildProcess door(install.Door());
  AwaitSelectionScreens({&door});
  const double door_ms = Median(AnswerTimes(door, sizes.keys, true));
  ChildProcess echo(Waiter(programs, "echo"));
  const double echo_ms = Median(AnswerTimes(echo, sizes.keys, false));
  // The difference of two medians, not the median of differences: 0.300 ms for the door and 0.050
  // ms for the echo leave a share of 0.250 ms, which passes. The ratio below still uses the door's
  // whole time, here 6.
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
TableRow ResidentRow(const DoorInstall& install, const ProgramPaths& programs) {
  ChildProcess door(install.Door());
  AwaitSelectionScreens({&door});
  // Called only for the drawing it causes; the times are dropped.
  AnswerTimes(door, 20, true);
  ChildProcess waiter(Waiter(programs, "wait"));
  // Gives the minimal program time to load its libraries and reach its poll, as its resident size
  // is read only once.
  std::this_thread::sleep_for(milliseconds(300));
  if (door.Wait(milliseconds(0))) throw std::runtime_error("the door ended");
  const uint64_t rss = StatusKb(door.Pid(), "VmRSS");
  const uint64_t waiter_rss = StatusKb(waiter.Pid(), "VmRSS");

  TableRow resident;
  resident.figure = "memory of one waiting door, resident";
  resident.measured = Fixed(KbToMb(rss), 2) + " MB";
  resident.budget = "under 4 MB";
  resident.reference = Fixed(KbToMb(waiter_rss), 2) + " MB, a minimal C++ program, same libraries";
  resident.ratio = static_cast<double>(rss) / static_cast<double>(waiter_rss);
  // Compared in kB and strictly: 4095 passes and 4096 does not, though both are shown as 4.00 MB.
  resident.pass = rss < 4 * 1024;
  return resident;
}

// Two separate series, one door at a time: the full start is timed to the first byte on the
// caller's line, the bare one to the first byte on stderr. The clock starts before the child is
// created, so the cost of launching the process is in both.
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
    // Lets the door finish after its time has been taken, so that its exit is not counted and does
    // not run into the next start.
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
  // Waits at most 300,000 ms, five minutes; an empty status means the program had not ended by
  // then, and is reported as "none".
  std::optional<int> status = process.Wait(milliseconds(300000));
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  if (!status || *status != 0) {
    std::string err;
    // Only a program started with stderr_pipe has a descriptor here: the indexer's message reaches
    // the error text, up to 4096 bytes of it, while cat's does not.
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
  // The link puts the program in the temporary directory that is also its working directory, and
  // VANTO.IDX is looked for there afterwards.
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
  // The index must hold one record of kAreaStatsSize bytes for each header file, or the run stops
  // before timing an indexer that did not do the whole job. The multiplication is done in
  // uintmax_t so that it cannot wrap at 32 bits.
  if (index_size != uintmax_t{sizes.header_files} * kAreaStatsSize)
    throw std::runtime_error("VANTO.IDX has " + std::to_string(index_size) + " bytes");
  std::vector<double> cat_s, indexer_s;
  // The two programs take turns, so a change in the machine's load during the series falls on
  // both.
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
  // The one verdict here that rests on the ratio: 300 ms against cat's 240 ms gives 1.25 and
  // passes, and exactly 1.5 still does.
  row.pass = row.ratio <= 1.5;
  return row;
}

}  // namespace

ProcessRows RunProcessBenchmarks(const BenchOptions& options, const ProgramPaths& programs) {
  const Sizes sizes = SizesFor(options);
  ProcessRows rows;
  // Adds rows of a part; rows that cannot be measured show why.
  auto take = [&options](const std::string& part, std::vector<TableRow>& into,
                         std::initializer_list<const char*> figures, auto measure) {
    if (!Wants(options, part)) return;
    // Several calls append to the same vector, so a failure cuts it back only to this length: rows
    // of earlier calls stay, and a half-finished measurement leaves none beside its broken rows.
    const size_t kept = into.size();
    try {
      measure(into);
    } catch (const std::exception& e) {
      into.resize(kept);
      for (const char* figure : figures) into.push_back(BrokenRow(figure, e.what()));
    }
  };
  const bool door_parts = Wants(options, "waiting") || Wants(options, "answer") ||
                          Wants(options, "start") || Wants(options, "memory");
  std::unique_ptr<DoorInstall> install;
  try {
    if (door_parts) install = std::make_unique<DoorInstall>(programs.door);
  } catch (const std::exception& e) {
    // Reported under start whichever door part was asked for. The pointer stays empty, so the door
    // parts are passed over and the indexer still gets its turn.
    rows.start.push_back(BrokenRow("the door's installation", e.what()));
  }
  if (install) {
    take("waiting", rows.waiting,
         {"processor time of waiting doors", "wake-ups of a waiting door on each line",
          "key after a wait", "hang-up after a wait"},
         [&](std::vector<TableRow>& into) {
           const std::vector<TableRow> waiting = WaitingDoorRows(options, *install, programs);
           into.insert(into.end(), waiting.begin(), waiting.end());
         });
    // A call of its own, so that a failure with many doors does not discard the waiting rows
    // already taken.
    take("waiting", rows.waiting, {"processor time of many waiting doors"},
         [&](std::vector<TableRow>& into) {
           into.push_back(ManyWaitingDoorsRow(options, *install, programs));
         });
    take(
        "answer", rows.answer, {"key to the first byte of the answer"},
        [&](std::vector<TableRow>& into) { into.push_back(AnswerRow(sizes, *install, programs)); });
    take("start", rows.start, {"start-up to first byte"},
         [&](std::vector<TableRow>& into) { into.push_back(StartRow(sizes, *install)); });
    take("start", rows.start, {"doors started at once to every full selection screen"},
         [&](std::vector<TableRow>& into) { into.push_back(HostStartRow(options, *install)); });
    take("memory", rows.memory, {"memory of one waiting door, resident"},
         [&](std::vector<TableRow>& into) { into.push_back(ResidentRow(*install, programs)); });
    take("memory", rows.memory,
         {"memory of waiting doors, PSS a door", "memory of waiting doors, private dirty a door"},
         [&](std::vector<TableRow>& into) {
           const std::vector<TableRow> memory = HostMemoryRows(options, *install, programs);
           into.insert(into.end(), memory.begin(), memory.end());
         });
    take("memory", rows.memory,
         {"memory of a door with its local console in 80 x 25",
          "memory of a door with its local console in 200 x 50"},
         [&](std::vector<TableRow>& into) {
           const std::vector<TableRow> console = ConsoleMemoryRows(*install);
           into.insert(into.end(), console.begin(), console.end());
         });
    take("memory", rows.memory, {"memory against the installation's size"},
         [&](std::vector<TableRow>& into) {
           // Does not use the shared installation: it builds one for each number of areas it
           // compares.
           into.push_back(InstallationMemoryRow(options, programs));
         });
  }
  // Outside the block above because the indexer needs only its file base, not a door installation.
  take("indexer", rows.indexer, {"indexer against cat"},
       [&](std::vector<TableRow>& into) { into.push_back(IndexerRow(sizes, programs)); });
  return rows;
}

}  // namespace vanto::bench
