// The figures taken from the real programs as whole processes: waiting doors, the
// answer to a key, start-up, memory, and the indexer against cat.
#pragma once

#include <vector>

#include "bench/bench_table.h"
#include "bench/door_processes.h"

namespace vanto::bench {

// The rows in groups, so the report can put them in its own order.
struct ProcessRows {
  std::vector<TableRow> waiting;  // waiting doors: processor time, wake-ups, key, hang-up
  std::vector<TableRow> answer;   // key to the first byte of the answer
  std::vector<TableRow> start;    // start-up to first byte
  std::vector<TableRow> memory;   // resident and own memory of a waiting door
  std::vector<TableRow> indexer;  // the indexer against cat
};

ProcessRows RunProcessBenchmarks(const BenchOptions& options, const ProgramPaths& programs);

}  // namespace vanto::bench
