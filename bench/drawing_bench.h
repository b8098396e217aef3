// The figures taken inside one process with Google Benchmark: the door's redraw pass
// over the largest catalogue, and the caller-line writes it costs.
#pragma once

#include <vector>

#include "bench/bench_table.h"

namespace vanto::bench {

std::vector<TableRow> RunDrawingBenchmarks(const BenchOptions& options);

}  // namespace vanto::bench
