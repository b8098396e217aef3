// The figures taken from the real programs as whole processes: waiting doors, the
// answer to a key, start-up, memory, and the indexer against cat.
#pragma once

#include <filesystem>
#include <vector>

#include "bench/bench_table.h"

namespace vanto::bench {

struct ProgramPaths {
  std::filesystem::path door;
  std::filesystem::path indexer;
  std::filesystem::path waiter;  // the minimal program on the same libraries
};

// The rows in groups, so the report can put them in its own order.
struct ProcessRows {
  std::vector<TableRow> waiting;  // processor time and wake-ups of waiting doors
  std::vector<TableRow> answer;   // key to the first byte of the answer
  std::vector<TableRow> start;    // start-up to first byte
  std::vector<TableRow> memory;   // resident and own memory of a waiting door
  std::vector<TableRow> indexer;  // the indexer against cat
};

ProcessRows RunProcessBenchmarks(const BenchOptions& options, const ProgramPaths& programs);

}  // namespace vanto::bench
