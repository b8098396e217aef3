// The figures taken from the real programs as whole processes: waiting doors, the
// answer to a key, start-up, memory (one door's, and a door's share of a host with
// every node in the door), and the indexer against cat.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

// The rows in groups, so the report can put them in its own order.
struct ProcessRows {
  std::vector<TableRow> waiting;  // waiting doors: processor time, wake-ups, key, hang-up
  std::vector<TableRow> answer;   // key to the first byte of the answer
  std::vector<TableRow> start;    // start-up to first byte; many doors to their full screens
  std::vector<TableRow> memory;   // one waiting door resident; many doors, a door each
  std::vector<TableRow> indexer;  // the indexer against cat
};

ProcessRows RunProcessBenchmarks(const BenchOptions& options, const ProgramPaths& programs);

}  // namespace vanto::bench
