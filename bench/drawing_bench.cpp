#include "bench/drawing_bench.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_bbs.h"
#include "bench/bench_platform.h"
#include "door/door_types.h"
#include "door/screen_preparation.h"
#include "door/selection_loop.h"
#include "door/startup.h"
#include "platform/program_exit.h"

namespace vanto::bench {
namespace {

constexpr double kLineBitsPerSecond = 38400.0;
constexpr double kBitsPerByte = 10.0;  // start bit, eight data bits, stop bit

// The door started in-process on the largest catalogue, its selection screen drawn.
struct InProcessDoor {
  // The order of these members matters: the installation is built in temp's directory and door
  // refers to platform. Destruction runs the other way, so neither outlives what it uses.
  testing::TempDir temp;
  testing::RaInstallation bbs{temp.path()};
  BenchPlatform platform;
  DoorContext door{platform};

  explicit InProcessDoor(bool find = false) {
    WriteLargestBbs(bbs);
    platform.environment["RA"] = bbs.RaDir().string();
    if (find) platform.environment["VANTO_FIND"] = "1";
    // Start-up reads EXITINFO.BBS from the node directory, as under RA.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(bbs.NodeDir());
    try {
      StartUp(door, {(bbs.HomeDir() / "vanto").string(), "1"});
    } catch (...) {
      std::filesystem::current_path(before);
      throw;
    }
    std::filesystem::current_path(before);
    if (door.term.OutputMode != kOutputBoth) throw std::runtime_error("no caller on the line");
    PrepareScreen(door);
    platform.DrainCaller();
  }
};

// Thrown by the time slice hook to unwind RunSelectionLoop once the iterations are used up. It has
// no base class, so a handler for std::exception does not take it.
struct PassesDone {};

// Every iteration is one key from the caller (the two keys in turn: "2" and "8" go a
// group down and up again) and the redraw pass it causes: a new visible list, both
// panes, the group's description, handed out to the caller's line. The loop is the
// door's own; the time slice between two passes is where the figures are read, with
// the clock stopped.
void RedrawPasses(benchmark::State& state, InProcessDoor& d, uint8_t first_key = '2',
                  uint8_t second_key = '8') {
  BenchPlatform& platform = d.platform;
  d.door.selection.Focus = ListFocus::GroupPane;
  uint64_t passes = 0, writes = 0, most_writes = 0, operations = 0, bytes = 0;
  uint64_t writes_mark = platform.WriteCalls();
  uint64_t operations_mark = platform.TermOperations();
  bool first = true;
  uint8_t key = first_key;
  auto tally = [&] {
    const size_t sent = platform.DrainCaller();
    const uint64_t pass_writes = platform.WriteCalls() - writes_mark;
    const uint64_t pass_operations = platform.TermOperations() - operations_mark;
    if (!first) {
      ++passes;
      writes += pass_writes;
      most_writes = std::max(most_writes, pass_writes);
      operations += pass_operations;
      bytes += sent;
    }
    first = false;
    writes_mark = platform.WriteCalls();
    operations_mark = platform.TermOperations();
  };
  platform.on_time_slice = [&](testing::FakePlatform&) {
    if (!state.KeepRunning()) {
      tally();
      throw PassesDone{};
    }
    state.PauseTiming();
    tally();
    platform.SendCaller(key);
    key = key == first_key ? second_key : first_key;
    state.ResumeTiming();
  };
  try {
    RunSelectionLoop(d.door);
    state.SkipWithError("the selection loop ended");
  } catch (const PassesDone&) {
  }
  platform.on_time_slice = nullptr;
  if (passes == 0) return;
  const double n = static_cast<double>(passes);
  state.counters["writes_per_pass"] = static_cast<double>(writes) / n;
  state.counters["most_writes_per_pass"] = static_cast<double>(most_writes);
  state.counters["term_operations_per_pass"] = static_cast<double>(operations) / n;
  state.counters["bytes_per_pass"] = static_cast<double>(bytes) / n;
}

class CollectingReporter final : public benchmark::BenchmarkReporter {
 public:
  std::vector<Run> runs;
  // Returning false here would keep the benchmarks from running.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& report) override {
    runs.insert(runs.end(), report.begin(), report.end());
  }
};

double Counter(const benchmark::BenchmarkReporter::Run& run, const std::string& name) {
  auto it = run.counters.find(name);
  if (it == run.counters.end()) throw std::runtime_error("no counter " + name);
  return it->second.value;
}

// The group just before the start group, from which the search sets out, holds the
// only "q" of the catalogue near the end of its name: a search for it goes round the
// other 254 names for a prefix, then through them again for a substring, all 40
// characters of each. "q" and Backspace in turn: there and back, a group change each.
void SearchKeystrokes(benchmark::State& state, InProcessDoor& d) {
  GroupEntry& far = d.door.catalogue.GroupList.at(kStartGroup - 2);
  far.Name = "Group of programs for the quarterly mail";
  // Each run of the benchmark sets out from the start group, wherever the last ended.
  d.door.selection.SelectedGroup = kStartGroup;
  d.door.selection.GroupChanged = true;
  RedrawPasses(state, d, 'q', '\b');
}

// Runs one benchmark of the door's passes and gives its run; a run that failed throws.
template <typename Passes>
benchmark::BenchmarkReporter::Run RunPasses(const char* name, const BenchOptions& options,
                                            Passes passes) {
  benchmark::RegisterBenchmark(name, passes)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime()
      ->MinTime(options.quick ? 0.02 : 2.0);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
  if (reporter.runs.empty()) throw std::runtime_error("the benchmark did not run");
  const auto& run = reporter.runs.front();
  if (run.error_occurred) throw std::runtime_error(run.error_message);
  return run;
}

// A row of the door's own time for a pass, beside what the bytes it sent take at 38400 bps.
TableRow LineTimedRow(const std::string& figure, const benchmark::BenchmarkReporter::Run& run) {
  const double pass_us = run.GetAdjustedRealTime();  // the unit is microseconds
  const double bytes = Counter(run, "bytes_per_pass");
  const double line_us = bytes * kBitsPerByte / kLineBitsPerSecond * 1e6;
  TableRow row;
  row.figure = figure;
  row.measured = Fixed(pass_us, 1) + " us";
  row.budget = "under 1 ms";
  row.reference = Fixed(bytes, 0) + " bytes at 38400 bps: " + Fixed(line_us / 1000.0, 1) + " ms";
  row.ratio = pass_us / line_us;
  row.pass = pass_us < 1000.0;
  return row;
}

// One search keystroke of type to find and the redraw pass it causes, door's own time.
TableRow SearchKeystrokeRow(const BenchOptions& options) {
  const std::string figure =
      "search keystroke, 255 groups / 2048 areas, door's own time (VANTO_FIND=1)";
  try {
    InProcessDoor door(true);
    const auto run = RunPasses("search_keystroke", options,
                               [&door](benchmark::State& state) { SearchKeystrokes(state, door); });
    if (door.door.selection.SelectedGroup != kStartGroup &&
        door.door.selection.SelectedGroup != kStartGroup - 1)
      throw std::runtime_error("the search did not go where it was sent");
    return LineTimedRow(figure, run);
  } catch (const std::exception& error) {
    benchmark::ClearRegisteredBenchmarks();
    return BrokenRow(figure, error.what());
  } catch (const ProgramExit& exit) {
    benchmark::ClearRegisteredBenchmarks();
    return BrokenRow(figure, "the door stopped with status " + std::to_string(exit.status));
  }
}

}  // namespace

std::vector<TableRow> RunDrawingBenchmarks(const BenchOptions& options) {
  const std::string writes_figure = "writes to the caller's line per redraw pass (most)";
  const std::string redraw_figure =
      "redraw pass, group change, 255 groups / 2048 areas, door's own time";
  std::vector<TableRow> rows;
  try {
    InProcessDoor door;
    const auto run = RunPasses("redraw_pass_group_change", options,
                               [&door](benchmark::State& state) { RedrawPasses(state, door); });

    const double most_writes = Counter(run, "most_writes_per_pass");
    const double operations = Counter(run, "term_operations_per_pass");
    TableRow writes;
    writes.figure = writes_figure;
    writes.measured =
        Fixed(most_writes, 0) + " (mean " + Fixed(Counter(run, "writes_per_pass"), 2) + ")";
    writes.budget = "at most 2";
    writes.reference = Fixed(operations, 0) + " Term operations per pass";
    writes.ratio = most_writes / operations;
    writes.pass = most_writes <= 2.0;
    rows.push_back(writes);

    rows.push_back(LineTimedRow(redraw_figure, run));
  } catch (const std::exception& error) {
    benchmark::ClearRegisteredBenchmarks();
    rows.push_back(BrokenRow(writes_figure, error.what()));
    rows.push_back(BrokenRow(redraw_figure, error.what()));
  } catch (const ProgramExit& exit) {
    benchmark::ClearRegisteredBenchmarks();
    const std::string reason = "the door stopped with status " + std::to_string(exit.status);
    rows.push_back(BrokenRow(writes_figure, reason));
    rows.push_back(BrokenRow(redraw_figure, reason));
  }
  rows.push_back(SearchKeystrokeRow(options));
  return rows;
}

}  // namespace vanto::bench
